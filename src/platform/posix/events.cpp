// Events on a futex word: SetEvent is one atomic store and one system call,
// so it is safe in a signal handler.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <climits>
#include <ctime>

#include "posix_handle.h"

namespace dravik::platform {
namespace {

void FutexWake(std::atomic<int>* word, int count) {
  syscall(SYS_futex, reinterpret_cast<int*>(word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

// Sleeps while the word is 0, at most until `deadline` (CLOCK_MONOTONIC).
void FutexWaitUnsignalled(std::atomic<int>* word, const timespec& deadline) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The nanosecond part may be negative: from 4.9 s to 5.1 s this is 1000000000 - 800000000, so
  // 200000000 ns are left.
  long long left = (deadline.tv_sec - now.tv_sec) * 1000000000LL + (deadline.tv_nsec - now.tv_nsec);
  if (left <= 0) return;
  timespec relative{static_cast<time_t>(left / 1000000000LL), static_cast<long>(left % 1000000000LL)};
  // FUTEX_WAIT takes a relative time, and the kernel sleeps only if the word is still 0, so a
  // signal set just before this call is not slept through.
  syscall(SYS_futex, reinterpret_cast<int*>(word), FUTEX_WAIT_PRIVATE, 0, &relative, nullptr, 0);
}

// An auto-reset event is taken by swapping in 0, so one signal lets one waiter through; a
// manual-reset event is only read and stays signalled for the others.
bool TryConsume(PosixHandle* event) {
  if (event->manualReset) return event->signalled.load(std::memory_order_acquire) != 0;
  return event->signalled.exchange(0, std::memory_order_acq_rel) != 0;
}

bool Passed(const timespec& deadline) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec);
}

}  // namespace
}  // namespace dravik::platform

using dravik::platform::HandleKind;
using dravik::platform::HandleUse;

extern "C" {

DRAVIK_API HANDLE DravikCreateEventA(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCSTR) {
  dravik::platform::HandleSettings settings;
  settings.kind = HandleKind::kEvent;
  settings.manualReset = manualReset != FALSE;
  settings.signalled = initialState != FALSE;
  return dravik::platform::NewHandle(settings);
}

DRAVIK_API BOOL DravikSetEvent(HANDLE handle) {
  HandleUse event(handle, HandleKind::kEvent);
  if (!event) return FALSE;
  // The store must come before the wake: a waiter woken first could still find 0 and go back to
  // sleep.
  event->signalled.store(1, std::memory_order_release);
  dravik::platform::FutexWake(&event->signalled, event->manualReset ? INT_MAX : 1);
  return TRUE;
}

DRAVIK_API BOOL DravikResetEvent(HANDLE handle) {
  HandleUse event(handle, HandleKind::kEvent);
  if (!event) return FALSE;
  event->signalled.store(0, std::memory_order_release);
  return TRUE;
}

DRAVIK_API DWORD DravikWaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  // Held for the whole wait, this use keeps the slot from being given to a new object while the
  // thread sleeps on its futex word.
  HandleUse event(handle, HandleKind::kEvent);
  if (!event) return WAIT_FAILED;
  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  if (milliseconds != INFINITE) {
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    // 2500 ms adds 2 s and 500000000 ns; on top of 700000000 ns that makes 1200000000, carried as
    // one second and 200000000. Passed needs this, as it compares the two fields separately.
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000L;
    }
  }
  for (;;) {
    if (dravik::platform::TryConsume(event.Get())) return WAIT_OBJECT_0;
    if (milliseconds == 0) return WAIT_TIMEOUT;
    if (milliseconds == INFINITE) {
      // A return does not prove a signal: a signal handler may have run or another waiter may have
      // taken the event, so the loop tries again.
      syscall(SYS_futex, reinterpret_cast<int*>(&event->signalled), FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr,
              0);
      continue;
    }
    if (dravik::platform::Passed(deadline)) return WAIT_TIMEOUT;
    dravik::platform::FutexWaitUnsignalled(&event->signalled, deadline);
  }
}

}  // extern "C"
