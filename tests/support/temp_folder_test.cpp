// Temporary folders: each call makes a new empty one, also from many threads
// at once, and none is a folder some other call was given.
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace dravik::test {
namespace {

TEST(TempFolder, EveryCallMakesANewEmptyFolderAlsoFromManyThreads) {
  constexpr int kThreads = 8, kEach = 16;
  std::vector<std::vector<std::filesystem::path>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, t] {
      for (int i = 0; i < kEach; ++i) made[t].push_back(NewTempFolder("dravik-folder-test-"));
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> names;
  for (const auto& paths : made) {
    for (const std::filesystem::path& path : paths) {
      EXPECT_TRUE(std::filesystem::is_directory(path)) << path;
      EXPECT_TRUE(std::filesystem::is_empty(path)) << path;
      EXPECT_EQ(path.filename().string().rfind("dravik-folder-test-", 0), 0u) << path;
      names.insert(path.string());
      std::filesystem::remove(path);
    }
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(kThreads * kEach));
}

}  // namespace
}  // namespace dravik::test
