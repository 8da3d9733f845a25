// Memory for pictures' pixels: not zero-filled, since a reader writes every
// byte it keeps (one that may leave some unwritten fills them itself), and
// recycled: the blocks of the last pictures released are kept for the next
// ones, so that a show does not fault fresh pages in for every picture.
#ifndef DRAVIK_SHOW_PICTURE_PIXEL_MEMORY_H
#define DRAVIK_SHOW_PICTURE_PIXEL_MEMORY_H

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace dravik::show {

// At least `bytes` bytes, their contents undefined; throws std::bad_alloc.
void* TakePixelMemory(size_t bytes);
// Hands back what TakePixelMemory(bytes) gave.
void GivePixelMemory(void* block, size_t bytes) noexcept;

// Blocks kept for reuse, and their bytes; a block is kept only while the
// kept ones stay within both limits (the oldest leaves first).
struct PixelMemoryKept {
  size_t blocks = 0;
  size_t bytes = 0;
};
constexpr size_t kKeptPixelBlocks = 8;
constexpr size_t kKeptPixelBytes = size_t{128} << 20;
// Blocks smaller than this come from the heap as they are.
constexpr size_t kSmallestKeptPixelBlock = size_t{256} << 10;
PixelMemoryKept KeptPixelMemory();
// Frees every kept block (when memory runs short).
void ReleaseKeptPixelMemory() noexcept;

// An allocator over that memory whose resize leaves new elements as they are.
template <typename T>
struct PixelAllocator {
  using value_type = T;
  PixelAllocator() = default;
  template <typename U>
  PixelAllocator(const PixelAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(TakePixelMemory(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { GivePixelMemory(p, n * sizeof(T)); }
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const PixelAllocator<U>&) const noexcept {
    return true;
  }
  template <typename U>
  bool operator!=(const PixelAllocator<U>&) const noexcept {
    return false;
  }
};

// A picture's bytes.
using PixelBytes = std::vector<unsigned char, PixelAllocator<unsigned char>>;

}  // namespace dravik::show

#endif
