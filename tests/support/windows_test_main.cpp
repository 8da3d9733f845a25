// main() of the test programs in the Windows build.
//
// Google Test starts a thread that watches every thread using its
// thread-local state (SCOPED_TRACE, a failure). Wine may crash a process (a
// segmentation fault after every test passed) that ends while such a thread
// is still starting. So the main thread's watcher starts before the tests, and
// the program ends only once every other thread of it has started.
#include <gtest/gtest.h>
#include <windows.h>

#include <tlhelp32.h>  // after windows.h, whose types it uses

#include <atomic>

namespace {

// Threads that have started (run their attach callbacks) and ended.
std::atomic<long> started{0};
std::atomic<long> ended{0};

void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_ATTACH) ++started;
  if (reason == DLL_THREAD_DETACH) ++ended;
}

long OtherThreadsOfThisProcess() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  long count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId() && entry.th32ThreadID != GetCurrentThreadId()) {
      ++count;
    }
  }
  CloseHandle(snapshot);
  return count;
}

// Bounded: a thread that never starts costs five seconds, not a hang.
void WaitUntilEveryThreadHasStarted() {
  for (int waited = 0; waited < 5000; ++waited) {
    if (OtherThreadsOfThisProcess() <= started.load() - ended.load()) return;
    Sleep(1);
  }
}

}  // namespace

// Called by the loader in every new thread once it is fully set up.
extern "C" __attribute__((section(".CRT$XLB"), used)) const PIMAGE_TLS_CALLBACK dravikTestThreadEvents =
    OnThreadEvent;

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  { SCOPED_TRACE("starts the main thread's watcher"); }
  const int result = RUN_ALL_TESTS();
  WaitUntilEveryThreadHasStarted();
  return result;
}
