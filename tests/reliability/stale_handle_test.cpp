// Closed, never-opened and wrong-kind handles fail as on Windows, and never
// reach an object that is gone (the address sanitizer build watches that).
#include <gtest/gtest.h>

#ifndef _WIN32
#  include <fcntl.h>
#  include <unistd.h>
#endif

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Dravik.h"
#include "support/temp_dir.h"
#include "writer/writer_test_util.h"

namespace dravik::test {
namespace {

// FALSE (or WAIT_FAILED) with ERROR_INVALID_HANDLE, for every call the
// library makes on a handle.
void ExpectEveryCallRefused(HANDLE handle, bool isEvent) {
  // Reset before the call, because the same code is expected after each refusal and a leftover one
  // would satisfy the next check.
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  const char text[] = "x";
  // Starts at 7 so that the later check for 0 proves the refused WriteFile stored the count
  // itself.
  DWORD written = 7;
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(WriteFile(handle, text, 1, &written, nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(written, 0u);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(SetEvent(handle), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(ResetEvent(handle), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // The flag only selects whether CloseHandle is tried as well; it is set for a closed file handle
  // too.
  if (!isEvent) return;
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(CloseHandle(handle), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(StaleHandle, AClosedHandleIsRefusedByEveryCall) {
  TempDir dir;
  for (const std::string kind : {"event", "file"}) {
    SCOPED_TRACE(kind);
    // The event is created signalled, so a wait that still reached it would succeed at once
    // instead of returning WAIT_FAILED.
    HANDLE handle =
        kind == "event" ? CreateEventA(nullptr, TRUE, TRUE, nullptr) : CreateOutputFile(dir.File("closed"));
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    ASSERT_EQ(CloseHandle(handle), TRUE);
    // No handle is made in between, so none can take the value on Windows.
    ExpectEveryCallRefused(handle, true);
  }
}

TEST(StaleHandle, AHandleOfAnotherKindIsRefused) {
  TempDir dir;
  HANDLE file = CreateOutputFile(dir.File("file"));
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Auto-reset and not signalled: the successful wait near the end can only come from the one
  // valid SetEvent just before it.
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(SetEvent(file), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(ResetEvent(file), FALSE);
  DWORD written = 7;
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(WriteFile(event, "x", 1, &written, nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(written, 0u);
  // Both still work as what they are.
  EXPECT_EQ(WriteFile(file, "x", 1, &written, nullptr), TRUE);
  EXPECT_EQ(SetEvent(event), TRUE);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(CloseHandle(file), TRUE);
  EXPECT_EQ(CloseHandle(event), TRUE);
  // Exactly one byte shows that only the valid write reached the file.
  EXPECT_EQ(ReadFileBytes(dir.File("file")), std::vector<uint8_t>{'x'});
}

#ifndef _WIN32

TEST(StaleHandle, SearchHandlesAndOtherHandlesDoNotCloseEachOther) {
  TempDir dir;
  WriteFileText(dir.File("found"), "x");
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(dir.File("found").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(CloseHandle(search), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(FindClose(event), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // Succeeds only if the refused CloseHandle left the search open; the repeat must then fail, as
  // the search is gone.
  EXPECT_EQ(FindClose(search), TRUE);
  EXPECT_EQ(FindClose(search), FALSE);
  EXPECT_EQ(SetEvent(event), TRUE);
  EXPECT_EQ(CloseHandle(event), TRUE);
}

TEST(StaleHandle, ValuesNeverHandedOutAreRefused) {
  int local = 0;
  // The address of a local is readable memory, so code that took a handle for a pointer would not
  // crash on it but must still refuse it. The last value is one below all bits set.
  std::vector<HANDLE> values = {&local, reinterpret_cast<HANDLE>(uintptr_t{4}),
                                reinterpret_cast<HANDLE>(uintptr_t{0x7fffffff}),
                                reinterpret_cast<HANDLE>(~uintptr_t{0} - 1)};
  // The next handle's value, one generation on.
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  // Adds one to the upper 32 bits and keeps the lower ones: 0x500000003 would become 0x600000003.
  // A lookup that compared only the lower half would find the live event. The shift needs a 64-bit
  // uintptr_t.
  values.push_back(reinterpret_cast<HANDLE>(reinterpret_cast<uintptr_t>(event) + (uintptr_t{1} << 32)));
  for (HANDLE value : values) {
    SCOPED_TRACE(reinterpret_cast<uintptr_t>(value));
    ExpectEveryCallRefused(value, true);
    uint64_t bytes = 0;
    EXPECT_EQ(DravikGetBytesWritten(value, &bytes), FALSE);
    EXPECT_EQ(FindClose(value), FALSE);
  }
  // The live event still closes, so the refused calls on its near twin did not touch it.
  EXPECT_EQ(CloseHandle(event), TRUE);
}

TEST(StaleHandle, AClosedHandleNeverReachesTheHandleOrDescriptorThatReplacedIt) {
  TempDir dir;
  HANDLE first = CreateOutputFile(dir.File("first"));
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  ASSERT_EQ(CloseHandle(first), TRUE);
  // Many new handles, so that slots and descriptor numbers are taken again.
  std::vector<HANDLE> later;
  // All 3000 events stay open together until the loop below, so a reused slot is still occupied
  // when the stale handle is tried.
  for (int i = 0; i < 3000; ++i) {
    HANDLE h = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h, first);
    later.push_back(h);
  }
  // POSIX open returns the lowest free descriptor number, which can be the one the first file had.
  const int reused = open(dir.File("second").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0666);
  ASSERT_GE(reused, 0);
  HANDLE second = DravikHandleFromFd(reused);
  ASSERT_NE(second, nullptr);
  DWORD written = 0;
  EXPECT_EQ(WriteFile(first, "x", 1, &written, nullptr), FALSE);
  EXPECT_EQ(CloseHandle(first), FALSE);
  // F_GETFD gives -1 on a closed descriptor, so this probes whether the number is still open
  // without changing it.
  EXPECT_NE(fcntl(reused, F_GETFD), -1) << "the double close closed another descriptor";
  for (HANDLE h : later) {
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    EXPECT_EQ(CloseHandle(h), TRUE);
  }
  EXPECT_EQ(WriteFile(second, "y", 1, &written, nullptr), TRUE);
  uint64_t bytes = 0;
  EXPECT_EQ(DravikGetBytesWritten(second, &bytes), TRUE);
  // Counts only the "y"; the "x" refused on the stale handle must not appear here.
  EXPECT_EQ(bytes, 1u);
  EXPECT_EQ(CloseHandle(second), TRUE);
  // Closing the handle made by DravikHandleFromFd closes the descriptor too, so the test does not
  // call close itself.
  EXPECT_EQ(fcntl(reused, F_GETFD), -1);
  EXPECT_EQ(DravikGetBytesWritten(second, &bytes), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Threads make, signal, wait on and close events while others keep using
// the handles already closed.
TEST(StaleHandle, ThreadsClosingAndUsingHandlesAtOnce) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 2000;
  std::vector<std::atomic<HANDLE>> closed(kThreads);
  // Null means that the thread has closed nothing yet, and its neighbour skips the check.
  for (auto& h : closed) h.store(nullptr);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop goes on changing it; the rest is shared by reference and
    // outlives the threads through the joins below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (event == nullptr || SetEvent(event) != TRUE || WaitForSingleObject(event, 0) != WAIT_OBJECT_0) {
          ++failures;
        }
        // Reads the next thread's slot, wrapping round: with six threads, thread 5 looks at slot
        // 0.
        HANDLE other = closed[(t + 1) % kThreads].load();
        if (other != nullptr && (SetEvent(other) != FALSE || WaitForSingleObject(other, 0) != WAIT_FAILED)) {
          ++failures;
        }
        if (CloseHandle(event) != TRUE) ++failures;
        // Stored only after the close. Published earlier, the handle could still be open when the
        // neighbour signals it, and that success would count as a failure.
        closed[t].store(event);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

#endif

}  // namespace
}  // namespace dravik::test
