// An image region inside a heap block of exactly its extent plus guard bytes on
// both sides, filled with a pattern: writes outside the region show up as
// changed guards, reads past the block show up under AddressSanitizer. The
// destination of every kernel test of every family (primitives, display,
// rendering); kernel_report.h says where two of them differ.
#ifndef DRAVIK_TESTS_SUPPORT_GUARDED_IMAGE_H
#define DRAVIK_TESTS_SUPPORT_GUARDED_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace dravik::test {

class GuardedImage {
 public:
  static constexpr int kGuard = 64;

  // rows of rowBytes at step bytes; the last row ends at the block's end when
  // guardAfter is false.
  GuardedImage(int rowBytes, int rows, int step, bool guardAfter = true, uint32_t seed = 1)
      : rowBytes_(rowBytes),
        rows_(rows),
        step_(step),
        extent_(static_cast<size_t>(rows - 1) * step + rowBytes),
        after_(guardAfter ? kGuard : 0),
        block_(kGuard + extent_ + after_) {
    uint32_t state = seed * 2654435761u + 12345u;
    for (uint8_t& b : block_) {
      state = state * 1664525u + 1013904223u;
      b = static_cast<uint8_t>(state >> 24);
    }
    original_ = block_;
  }

  uint8_t* data() { return block_.data() + kGuard; }
  const uint8_t* data() const { return block_.data() + kGuard; }
  int step() const { return step_; }
  int rowBytes() const { return rowBytes_; }
  int rows() const { return rows_; }
  uint8_t* row(int y) { return data() + static_cast<size_t>(y) * step_; }
  const uint8_t* row(int y) const { return data() + static_cast<size_t>(y) * step_; }

  // Whether every byte outside the region (guards and row gaps) is unchanged.
  bool OutsideUnchanged() const {
    for (size_t i = 0; i < block_.size(); ++i) {
      if (InRegion(i)) continue;
      if (block_[i] != original_[i]) return false;
    }
    return true;
  }

  // Whether a byte outside the region changed; the first such, as an offset
  // from the region's first byte (negative in the guard before it).
  bool FirstChangeOutside(long* offset) const {
    for (size_t i = 0; i < block_.size(); ++i) {
      if (InRegion(i) || block_[i] == original_[i]) continue;
      *offset = static_cast<long>(i) - kGuard;
      return true;
    }
    return false;
  }

  // Whether no byte at all changed.
  bool Unchanged() const { return block_ == original_; }

  // The region's bytes, row after row without gaps.
  std::vector<uint8_t> Region() const {
    std::vector<uint8_t> bytes;
    for (int y = 0; y < rows_; ++y) bytes.insert(bytes.end(), row(y), row(y) + rowBytes_);
    return bytes;
  }

 private:
  bool InRegion(size_t i) const {
    if (i < static_cast<size_t>(kGuard) || i >= kGuard + extent_) return false;
    return (i - kGuard) % step_ < static_cast<size_t>(rowBytes_);
  }

  int rowBytes_;
  int rows_;
  int step_;
  size_t extent_;
  int after_;
  std::vector<uint8_t> block_;
  std::vector<uint8_t> original_;
};

// One row of bytes bytes in a guarded block, flush with the block's end (no
// guard after it) when flush.
inline GuardedImage GuardedRow(size_t bytes, bool flush, uint32_t seed) {
  const int n = static_cast<int>(bytes);
  return GuardedImage(n, 1, n, !flush, seed);
}

}  // namespace dravik::test

#endif
