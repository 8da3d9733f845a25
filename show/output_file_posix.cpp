#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "output.h"
#include "output_file.h"

namespace dravik::show {
namespace {

// Bytes of the target's name kept in the temporary name, which stays
// within the usual 255-byte limit of a name.
constexpr size_t kNameBytesKept = 200;

// The temporary files not yet committed or discarded, where a signal
// handler can read them: a slot's path is whole before it is marked used.
constexpr int kSlots = 8;
struct Slot {
  std::atomic<bool> used{false};
  char path[PATH_MAX];
};
Slot gSlots[kSlots];
std::mutex gSlotsMutex;

void Register(const std::string& path) {
  if (path.size() >= PATH_MAX) return;
  std::lock_guard<std::mutex> lock(gSlotsMutex);
  for (Slot& slot : gSlots) {
    if (slot.used.load()) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.used.store(true);
    return;
  }
}

void Unregister(const std::string& path) {
  std::lock_guard<std::mutex> lock(gSlotsMutex);
  for (Slot& slot : gSlots) {
    if (slot.used.load() && path == slot.path) {
      slot.used.store(false);
      return;
    }
  }
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Where the file goes: what a symbolic link names, so that the link stays.
std::string FinalPath(const std::string& target) {
  struct stat info;
  if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
  char* resolved = realpath(target.c_str(), nullptr);
  if (resolved == nullptr) return target;
  std::string path(resolved);
  std::free(resolved);
  return path;
}

std::string TemporaryName(const std::string& final, unsigned attempt) {
  const std::string folder = FolderOf(final);
  const std::string name = final.substr(folder.size()).substr(0, kNameBytesKept);
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  const unsigned long long tag = static_cast<unsigned long long>(now) * 2654435761u ^
                                 (static_cast<unsigned long long>(getpid()) << 20) ^ attempt;
  char suffix[40];
  std::snprintf(suffix, sizeof suffix, ".%08llx.part", tag & 0xFFFFFFFFull);
  return folder + "." + name + suffix;
}

}  // namespace

bool StagedFile::Stages(const std::string& target) {
  // /dev/stdout and the like name what the shell opened: written as they are.
  if (target.compare(0, 5, "/dev/") == 0 || target.compare(0, 6, "/proc/") == 0) return false;
  struct stat info;
  if (stat(target.c_str(), &info) != 0) return true;
  if (S_ISDIR(info.st_mode)) throw OutputError(target + ": is a folder");
  return S_ISREG(info.st_mode);
}

StagedFile StagedFile::Create(const std::string& target) {
  StagedFile file;
  file.target_ = target;
  file.final_ = FinalPath(target);
  struct stat info;
  file.replaces_ = stat(file.final_.c_str(), &info) == 0;
  for (unsigned attempt = 0;; ++attempt) {
    const std::string path = TemporaryName(file.final_, attempt);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST && attempt < 100) continue;
      throw OutputError(target + ": " + std::strerror(errno));
    }
    // A file replaced keeps its permissions.
    if (file.replaces_ && S_ISREG(info.st_mode)) (void)fchmod(fd, info.st_mode & 07777);
    close(fd);
    file.path_ = path;
    file.pending_ = true;
    Register(path);
    return file;
  }
}

std::optional<std::string> StagedFile::Commit() {
  if (!pending_) return std::nullopt;
  if (std::rename(path_.c_str(), final_.c_str()) != 0) {
    return target_ + ": cannot replace it: " + std::strerror(errno) + "; what was written is kept as " +
           path_;
  }
  Unregister(path_);
  pending_ = false;
  return std::nullopt;
}

void StagedFile::Discard() {
  if (!pending_) return;
  const int savedErrno = errno;
  Unregister(path_);
  unlink(path_.c_str());
  errno = savedErrno;
  pending_ = false;
}

void RemoveStagedFilesNow() {
  for (Slot& slot : gSlots) {
    if (slot.used.load()) unlink(slot.path);
  }
}

}  // namespace dravik::show
