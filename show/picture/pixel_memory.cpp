#include "pixel_memory.h"

#include <cstdlib>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#  define DRAVIK_POISON_PIXELS 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define DRAVIK_POISON_PIXELS 1
#  endif
#endif
#ifdef DRAVIK_POISON_PIXELS
#  include <sanitizer/asan_interface.h>
#endif

namespace dravik::show {
namespace {

// A kept block starts with its capacity; the pixels follow, aligned as
// malloc aligns.
constexpr size_t kHeader = 16;

// The sanitizer lets only the bytes asked for be touched: not a block's
// header, its bytes past those asked for, nor any of a kept block.
void Hide(void* block, size_t bytes) {
#ifdef DRAVIK_POISON_PIXELS
  ASAN_POISON_MEMORY_REGION(block, bytes);
#else
  (void)block, (void)bytes;
#endif
}
void Show(void* block, size_t bytes) {
#ifdef DRAVIK_POISON_PIXELS
  ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#else
  (void)block, (void)bytes;
#endif
}

struct Kept {
  unsigned char* base = nullptr;  // the header
  size_t capacity = 0;
};

// Released blocks, oldest first.
class Pool {
 public:
  unsigned char* Take(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The smallest that holds the bytes without wasting a quarter of itself.
    size_t best = count_;
    for (size_t i = 0; i < count_; ++i) {
      const size_t capacity = kept_[i].capacity;
      if (capacity >= bytes && capacity - bytes <= capacity / 4 &&
          (best == count_ || capacity < kept_[best].capacity)) {
        best = i;
      }
    }
    if (best == count_) return nullptr;
    unsigned char* base = kept_[best].base;
    bytes_ -= kept_[best].capacity;
    for (size_t i = best + 1; i < count_; ++i) kept_[i - 1] = kept_[i];
    --count_;
    return base;
  }

  // Keeps the block, or frees it when it cannot be kept.
  void Give(unsigned char* base, size_t capacity) noexcept {
    if (capacity > kKeptPixelBytes) {
      Show(base, kHeader + capacity);
      std::free(base);
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    while (count_ > 0 && (count_ == kKeptPixelBlocks || bytes_ + capacity > kKeptPixelBytes)) {
      Show(kept_[0].base, kHeader + kept_[0].capacity);
      std::free(kept_[0].base);
      bytes_ -= kept_[0].capacity;
      for (size_t i = 1; i < count_; ++i) kept_[i - 1] = kept_[i];
      --count_;
    }
    kept_[count_++] = {base, capacity};
    bytes_ += capacity;
  }

  PixelMemoryKept Size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return {count_, bytes_};
  }

  void Release() noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < count_; ++i) {
      Show(kept_[i].base, kHeader + kept_[i].capacity);
      std::free(kept_[i].base);
    }
    count_ = 0;
    bytes_ = 0;
  }

 private:
  std::mutex mutex_;
  Kept kept_[kKeptPixelBlocks];
  size_t count_ = 0;
  size_t bytes_ = 0;
};

// Never destroyed: pictures may be released while the program ends.
Pool& ThePool() {
  static Pool* const pool = new Pool;
  return *pool;
}

}  // namespace

void* TakePixelMemory(size_t bytes) {
  if (bytes < kSmallestKeptPixelBlock) {
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (!block) throw std::bad_alloc();
    return block;
  }
  if (bytes > static_cast<size_t>(-1) - kHeader) throw std::bad_alloc();
  unsigned char* base = ThePool().Take(bytes);
  if (base) {
    Show(base + kHeader, bytes);
    return base + kHeader;
  }
  base = static_cast<unsigned char*>(std::malloc(kHeader + bytes));
  if (!base) {
    // What is kept may be what is missing.
    ThePool().Release();
    base = static_cast<unsigned char*>(std::malloc(kHeader + bytes));
    if (!base) throw std::bad_alloc();
  }
  *reinterpret_cast<size_t*>(base) = bytes;
  Hide(base, kHeader);
  return base + kHeader;
}

void GivePixelMemory(void* block, size_t bytes) noexcept {
  if (!block) return;
  if (bytes < kSmallestKeptPixelBlock) {
    std::free(block);
    return;
  }
  unsigned char* base = static_cast<unsigned char*>(block) - kHeader;
  Show(base, kHeader);
  const size_t capacity = *reinterpret_cast<size_t*>(base);
  Hide(base, kHeader + capacity);
  ThePool().Give(base, capacity);
}

PixelMemoryKept KeptPixelMemory() {
  return ThePool().Size();
}

void ReleaseKeptPixelMemory() noexcept {
  ThePool().Release();
}

}  // namespace dravik::show
