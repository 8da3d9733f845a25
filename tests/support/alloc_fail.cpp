#include "support/alloc_fail.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>

#ifdef _WIN32
#  include <windows.h>
#else
#  include <pthread.h>
#endif

// Provided by the linker for -Wl,--wrap=malloc.
extern "C" void* __real_malloc(std::size_t size);

namespace dravik::test {
namespace {

// Neither may allocate: they run inside malloc.
std::uintptr_t CurrentThread() {
#ifdef _WIN32
  return GetCurrentThreadId();
#else
  return static_cast<std::uintptr_t>(pthread_self());
#endif
}

std::atomic<bool> armed{false};
std::atomic<std::uintptr_t> armedThread{0};
std::atomic<unsigned> failingCall{0};
std::atomic<unsigned> calls{0};
std::atomic<bool> fired{false};

}  // namespace

AllocFailure::AllocFailure(unsigned call) {
  if (armed.load()) throw std::logic_error("only one AllocFailure may be alive");
  armedThread.store(CurrentThread());
  failingCall.store(call);
  calls.store(0);
  fired.store(false);
  armed.store(true);
}

AllocFailure::~AllocFailure() {
  armed.store(false);
}

unsigned AllocFailure::Calls() const {
  return calls.load();
}

bool AllocFailure::Fired() const {
  return fired.load();
}

}  // namespace dravik::test

#ifdef _WIN32
// The static C++ runtime's operator new would reach the wrapped malloc. On
// Linux the shared runtime's does not, so here too C++ allocations (strings,
// gtest's own) are never counted or failed: only plain malloc calls are.
void* operator new(std::size_t size) {
  for (;;) {
    if (void* block = __real_malloc(size == 0 ? 1 : size)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}
#endif

extern "C" __attribute__((visibility("default"))) void* __wrap_malloc(std::size_t size) {
  using namespace dravik::test;
  if (!armed.load(std::memory_order_acquire) || armedThread.load() != CurrentThread()) {
    return __real_malloc(size);
  }
  const unsigned call = ++calls;
  const unsigned failing = failingCall.load();
  if (failing == AllocFailure::kEveryCall || call == failing) {
    fired.store(true);
    errno = ENOMEM;
    return nullptr;
  }
  return __real_malloc(size);
}
