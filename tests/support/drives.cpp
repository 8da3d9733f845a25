/*
 * Gives a test its own empty P: and D: drives for the life of a DriveMap. Under Wine the drives
 * are fixed folders shared by all tests, so a named mutex lets one map exist at a time. Elsewhere
 * each map links the drives into its own root and points DRAVIK_DOSDEVICES at it.
 */
#include "support/drives.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "Dravik.h"

namespace dravik::test {
namespace {

constexpr char kDrives[] = {'P', 'D'};

std::string LowerName(char drive) {
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(drive)));
  if (letter != 'p' && letter != 'd') throw std::invalid_argument("only P: and D: are mapped");
  return std::string(1, letter);
}

#ifdef _WIN32
// The emulator script links dosdevices/p: and d: to <DRAVIK_WINE_DRIVES>/p and
// /d; Wine shows that Unix folder on Z:.
std::filesystem::path WineDrivesRoot() {
  const char* root = std::getenv("DRAVIK_WINE_DRIVES");
  if (root == nullptr || root[0] != '/') {
    throw std::runtime_error("DRAVIK_WINE_DRIVES is not set: run under cmake/wine-emulator.sh");
  }
  std::string path = std::string("Z:") + root;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}
#endif

}  // namespace

#ifdef _WIN32

DriveMap::DriveMap() : root_(WineDrivesRoot()) {
  // The name makes the mutex common to all test processes.
  lock_ = CreateMutexA(nullptr, FALSE, "DravikTestDriveMap");
  if (lock_ == nullptr) throw std::runtime_error("CreateMutexA failed");
  // An abandoned lock (a test that crashed) is ours as well.
  const DWORD waited = WaitForSingleObject(lock_, 120 * 1000);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(lock_);
    throw std::runtime_error("timed out waiting for the drive map of another test");
  }
  for (char drive : kDrives) {
    // Clears what a crashed test may have left behind.
    std::filesystem::remove_all(Folder(drive));
    std::filesystem::create_directories(Folder(drive));
  }
}

DriveMap::~DriveMap() {
  // The folders go before the lock is released; otherwise this could delete files of the next
  // test.
  for (char drive : kDrives) Remove(drive);
  ReleaseMutex(lock_);
  CloseHandle(lock_);
}

std::filesystem::path DriveMap::Folder(char drive) const {
  return root_ / LowerName(drive);
}

#else

DriveMap::DriveMap() {
  // Copied so that the destructor can tell a variable that was set from one that was not.
  if (const char* previous = std::getenv("DRAVIK_DOSDEVICES")) previous_ = previous;
  for (char drive : kDrives) {
    std::filesystem::create_directory(Folder(drive));
    // The link root/p: leads to the folder root/drive_p, and likewise for d.
    std::filesystem::create_directory_symlink(Folder(drive), root_.Path() / (LowerName(drive) + ":"));
  }
  setenv("DRAVIK_DOSDEVICES", root_.Path().c_str(), 1);
}

DriveMap::~DriveMap() {
  if (previous_) {
    setenv("DRAVIK_DOSDEVICES", previous_->c_str(), 1);
  } else {
    unsetenv("DRAVIK_DOSDEVICES");
  }
}

std::filesystem::path DriveMap::Folder(char drive) const {
  return root_.Path() / ("drive_" + LowerName(drive));
}

#endif

void DriveMap::Remove(char drive) {
  // With an error code remove_all reports a failure there instead of throwing, which matters
  // because a destructor calls this. Only the folder goes; a link to it stays and leads nowhere.
  std::error_code ignored;
  std::filesystem::remove_all(Folder(drive), ignored);
}

}  // namespace dravik::test
