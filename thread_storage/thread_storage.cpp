#include "thread_storage/thread_storage.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <pthread.h>
#endif

namespace thread_storage {
namespace {

// A block starts with its capacity; the usable bytes follow, 16-byte aligned.
struct alignas(16) BlockHeader {
  uint64_t capacity;
};

void FreeBlock(void* block) {
  std::free(block);
}

// One slot per thread, freed by the system when a thread ends: fiber-local
// storage on Windows, as thread-local storage has no callback there, and a
// pthread key elsewhere. Neither allocates from the C heap, and the slot is
// made without a guarded static, whose first use may allocate.
#if defined(_WIN32)
void WINAPI FreeAtThreadEnd(void* block) {
  FreeBlock(block);
}

std::atomic<DWORD> slot{FLS_OUT_OF_INDEXES};

DWORD Slot() {
  DWORD held = slot.load();
  if (held != FLS_OUT_OF_INDEXES) return held;
  const DWORD made = FlsAlloc(FreeAtThreadEnd);
  if (made == FLS_OUT_OF_INDEXES || slot.compare_exchange_strong(held, made)) return made;
  FlsFree(made);
  return held;
}

BlockHeader* Held() {
  const DWORD s = Slot();
  return s == FLS_OUT_OF_INDEXES ? nullptr : static_cast<BlockHeader*>(FlsGetValue(s));
}

bool Hold(BlockHeader* block) {
  const DWORD s = Slot();
  return s != FLS_OUT_OF_INDEXES && FlsSetValue(s, block) != 0;
}
#else
pthread_once_t keyOnce = PTHREAD_ONCE_INIT;
pthread_key_t key;
bool keyMade = false;

void MakeKey() {
  keyMade = pthread_key_create(&key, FreeBlock) == 0;
}

bool KeyMade() {
  pthread_once(&keyOnce, MakeKey);
  return keyMade;
}

BlockHeader* Held() {
  return KeyMade() ? static_cast<BlockHeader*>(pthread_getspecific(key)) : nullptr;
}

bool Hold(BlockHeader* block) {
  return KeyMade() && pthread_setspecific(key, block) == 0;
}
#endif

// The thread that ends the process frees its block here: the system's
// callback runs only for threads that end before.
struct ReleaseAtProcessEnd {
  ~ReleaseAtProcessEnd() {
    BlockHeader* block = Held();
    if (block != nullptr && Hold(nullptr)) FreeBlock(block);
  }
} releaseAtProcessEnd;

}  // namespace

void* ForThisThread(uint64_t bytes) {
  BlockHeader* block = Held();
  if (block != nullptr && block->capacity >= bytes) return block + 1;
  if (bytes > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  // The old contents are of no use: free first, so the peak stays one block.
  if (block != nullptr) {
    if (!Hold(nullptr)) return nullptr;
    FreeBlock(block);
  }
  block = static_cast<BlockHeader*>(std::malloc(static_cast<size_t>(bytes) + sizeof(BlockHeader)));
  if (block == nullptr) return nullptr;
  if (!Hold(block)) {
    FreeBlock(block);
    return nullptr;
  }
  block->capacity = bytes;
  return block + 1;
}

}  // namespace thread_storage
