// Drive letters P: and D: mapped to empty folders, for the writer's
// diagnostic copy ("P:\1\out_01.yuv", "D:\1\out_01.yuv").
#ifndef DRAVIK_TESTS_SUPPORT_DRIVES_H
#define DRAVIK_TESTS_SUPPORT_DRIVES_H

#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace dravik::test {

// While alive, P: and D: exist and stand for empty folders that the test may
// fill. On Linux the map is this process's own (DRAVIK_DOSDEVICES). Under
// Wine the drive links belong to the shared prefix (made by the emulator
// script), so a map holds a lock that keeps other test programs' maps waiting;
// a test that needs a missing drive removes it from its own map.
class DriveMap {
 public:
  DriveMap();
  ~DriveMap();
  DriveMap(const DriveMap&) = delete;
  DriveMap& operator=(const DriveMap&) = delete;

  // The folder behind drive 'P' or 'D'.
  std::filesystem::path Folder(char drive) const;
  // Removes the drive's folder with its contents: the drive is missing until
  // the folder is created again.
  void Remove(char drive);

 private:
#ifdef _WIN32
  void* lock_ = nullptr;
  std::filesystem::path root_;
#else
  TempDir root_;
  std::optional<std::string> previous_;
#endif
};

}  // namespace dravik::test

#endif
