/*
 * Checks that AllocFailure fails the chosen malloc calls, spares other threads and reaches code in
 * the static library. Each test copies its results into locals while the failure is alive and
 * checks them after the scope has closed, so that gtest does not allocate while malloc fails.
 */
#include "support/alloc_fail.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "Dravik.h"

namespace dravik::test {
namespace {

// Called through a pointer so the compiler cannot drop or fold the calls.
void* (*volatile allocate)(std::size_t) = std::malloc;

TEST(AllocFailure, FailsOnlyTheChosenCall) {
  void* first;
  void* second;
  void* third;
  unsigned calls;
  bool fired;
  {
    AllocFailure failure(2);
    first = allocate(16);
    second = allocate(16);
    third = allocate(16);
    calls = failure.Calls();
    fired = failure.Fired();
  }
  EXPECT_NE(nullptr, first);
  EXPECT_EQ(nullptr, second);
  EXPECT_NE(nullptr, third);
  EXPECT_EQ(3u, calls);
  EXPECT_TRUE(fired);
  std::free(first);
  std::free(third);
}

TEST(AllocFailure, LeavesOtherThreadsAlone) {
  std::atomic<bool> go{false};
  void* fromOtherThread = nullptr;
  // The thread starts before the failure is armed, since starting one may allocate. It waits for
  // go, and the join inside the scope makes its allocation happen while malloc still fails here.
  std::thread other([&] {
    while (!go.load()) std::this_thread::yield();
    fromOtherThread = allocate(16);
  });
  void* fromThisThread;
  {
    AllocFailure failure;
    fromThisThread = allocate(16);
    go.store(true);
    other.join();
  }
  EXPECT_EQ(nullptr, fromThisThread);
  EXPECT_NE(nullptr, fromOtherThread);
  std::free(fromOtherThread);
}

TEST(AllocFailure, ReachesTheStaticLibrary) {
  const unsigned char picture[4 * 2 * 3] = {};
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof header;
  header.biWidth = 4;
  header.biHeight = 2;
  header.biPlanes = 1;
  header.biBitCount = 24;
  unsigned char* resampled = nullptr;
  int result;
  bool fired;
  {
    AllocFailure failure;
    result = ResampleBitmap(picture, header, &resampled, 8, 4);
    fired = failure.Fired();
  }
  EXPECT_EQ(0, result);
  EXPECT_EQ(nullptr, resampled);
  EXPECT_TRUE(fired);

  // The same call succeeds once malloc works, so the 0 above came from the failed allocation and
  // not from the arguments.
  ASSERT_EQ(1, ResampleBitmap(picture, header, &resampled, 8, 4));
  std::free(resampled);
}

}  // namespace
}  // namespace dravik::test
