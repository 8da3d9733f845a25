#include "support/drives.h"

#include <gtest/gtest.h>

#include <string>

#include "Dravik.h"
#include "support/temp_dir.h"

namespace dravik::test {
namespace {

// Creates `path` with `text` in it; false with the error code on failure.
bool WriteThrough(const char* path, const std::string& text, DWORD* error) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return false;
  }
  DWORD written = 0;
  const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == text.size();
}

TEST(DriveMap, DrivesStartEmptyAndLeadToTheirFolders) {
  DriveMap map;
  for (const char drive : {'P', 'D'}) {
    SCOPED_TRACE(drive);
    ASSERT_TRUE(std::filesystem::is_empty(map.Folder(drive)));
    std::filesystem::create_directory(map.Folder(drive) / "1");
    const std::string path = std::string(1, drive) + ":\\1\\out_01.yuv";
    DWORD error = 0;
    ASSERT_TRUE(WriteThrough(path.c_str(), std::string("on ") + drive, &error)) << error;
    EXPECT_EQ(std::string("on ") + drive, ReadFileText(map.Folder(drive) / "1" / "out_01.yuv"));
  }
}

// Files in a folder of the drive, as the writer names them: for a file at the
// root of a missing drive Wine reports ERROR_FILE_NOT_FOUND, Windows
// ERROR_PATH_NOT_FOUND.
TEST(DriveMap, RemovedDriveIsMissingUntilItsFolderReturns) {
  DriveMap map;
  map.Remove('P');
  std::filesystem::create_directory(map.Folder('D') / "1");
  DWORD error = 0;
  EXPECT_FALSE(WriteThrough("P:\\1\\out.yuv", "x", &error));
  EXPECT_EQ(ERROR_PATH_NOT_FOUND, error);
  EXPECT_TRUE(WriteThrough("D:\\1\\out.yuv", "x", &error)) << error;

  std::filesystem::create_directories(map.Folder('P') / "1");
  EXPECT_TRUE(WriteThrough("P:\\1\\out.yuv", "x", &error)) << error;
}

#ifndef _WIN32
// Under Wine the drives belong to every test program at once: another
// program's map may be alive, so there a test removes drives from its own map.
TEST(DriveMap, DrivesAreMissingWithoutAMap) {
  { DriveMap map; }
  for (const char* path : {"P:\\1\\out.yuv", "D:\\1\\out.yuv"}) {
    DWORD error = 0;
    EXPECT_FALSE(WriteThrough(path, "x", &error)) << path;
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, error) << path;
  }
}
#endif

}  // namespace
}  // namespace dravik::test
