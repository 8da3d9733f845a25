/*
 * Precomputes, for a horizontal resize, the source bytes and weights behind each destination
 * sample. BuildResizeColumns carves one caller-supplied buffer into arrays and fills the taps
 * through SamplePointFor. BuildBlock then turns those taps into shuffle tables, eight samples at a
 * time, so the taps must be complete first.
 */
#include "resize_taps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tessaline {
namespace {

constexpr int kBlockSamples = 8;
constexpr int kWindowBytes = 16;
// A set high bit makes the byte shuffle write zero, so the shuffles of both windows can be merged
// with an OR.
constexpr uint8_t kOtherWindow = 0x80;

// Rounds down: width 10 has 30 samples, so 3 blocks, and the last 6 samples go through the taps.
int MaxBlocks(int width) {
  return 3 * width / kBlockSamples;
}

struct ColumnArrays {
  ResizeTap* taps;
  int32_t* windows;
  uint8_t* pairsA;
  uint8_t* pairsB;
  int16_t* weights;
};

// Arrays run from the widest element alignment down, and the pair tables take multiples of 16
// bytes, so no padding is needed. ResizeColumnsBytes must add up the same sizes.
ColumnArrays Carve(void* storage, int width) {
  const size_t blocks = static_cast<size_t>(MaxBlocks(width));
  ColumnArrays a;
  a.taps = static_cast<ResizeTap*>(storage);
  a.windows = reinterpret_cast<int32_t*>(a.taps + width);
  a.pairsA = reinterpret_cast<uint8_t*>(a.windows + 2 * blocks);
  a.pairsB = a.pairsA + kWindowBytes * blocks;
  a.weights = reinterpret_cast<int16_t*>(a.pairsB + kWindowBytes * blocks);
  return a;
}

// Fills block k when two windows hold every byte its samples read.
bool BuildBlock(const ColumnArrays& a, ptrdiff_t k, int sourceBytes) {
  // -1 marks a window not opened yet.
  int window[2] = {-1, -1};
  uint8_t* pairs[2] = {a.pairsA + kWindowBytes * k, a.pairsB + kWindowBytes * k};
  for (int i = 0; i < kBlockSamples; ++i) {
    const ptrdiff_t s = kBlockSamples * k + i;
    const ResizeTap& tap = a.taps[s / 3];
    const int left = tap.offset + s % 3;
    // With no right weight the left byte is named twice, so the last pixel never points past the
    // row.
    const int right = tap.right != 0 ? left + 3 : left;
    // A window opens at its first pixel, or ends at the row's end.
    const int start = std::min(tap.offset, sourceBytes - kWindowBytes);
    int w = 0;
    while (w < 2) {
      if (window[w] < 0) window[w] = start;
      // Both bytes must share a window: with one at 0, left 13 and right 16 do not fit, so the
      // second opens at the tap's offset, 12.
      if (left >= window[w] && right < window[w] + kWindowBytes) break;
      ++w;
    }
    if (w == 2) return false;
    pairs[w][2 * i] = static_cast<uint8_t>(left - window[w]);
    pairs[w][2 * i + 1] = static_cast<uint8_t>(right - window[w]);
    pairs[1 - w][2 * i] = kOtherWindow;
    pairs[1 - w][2 * i + 1] = kOtherWindow;
    a.weights[s] = static_cast<int16_t>(tap.right << (kResizeBlendBits - kResizeWeightBits));
  }
  a.windows[2 * k] = window[0];
  // An unused second window repeats the first, so loading it stays inside the row.
  a.windows[2 * k + 1] = window[1] < 0 ? window[0] : window[1];
  return true;
}

}  // namespace

SamplePoint SamplePointFor(int i, double factor, int sourceCount) {
  double at = (i + 0.5) / factor - 0.5;
  int last = sourceCount - 1;
  // The negated test also sends NaN to the first sample.
  if (!(at > 0.0)) return SamplePoint{0, 0};
  if (at >= last) return SamplePoint{last, 0};
  // Factor 2 and i = 2 give 0.75, so fixed is 1536: first 0, weight 1536.
  int64_t fixed = static_cast<int64_t>(std::floor(at * kResizeWeightOne + 0.5));
  int first = static_cast<int>(fixed >> kResizeWeightBits);
  int weight = static_cast<int>(fixed & (kResizeWeightOne - 1));
  if (first >= last) return SamplePoint{last, 0};
  return SamplePoint{first, weight};
}

uint64_t ResizeColumnsBytes(int width) {
  const uint64_t blocks = static_cast<uint64_t>(MaxBlocks(width));
  return static_cast<uint64_t>(width) * sizeof(ResizeTap) +
         blocks * (2 * sizeof(int32_t) + 2 * kWindowBytes + kBlockSamples * sizeof(int16_t));
}

ResizeColumns BuildResizeColumns(void* storage, int width, double factor, int sourceWidth) {
  ColumnArrays a = Carve(storage, width);
  for (int x = 0; x < width; ++x) {
    SamplePoint point = SamplePointFor(x, factor, sourceWidth);
    a.taps[x].offset = 3 * point.first;
    a.taps[x].left = static_cast<int16_t>(kResizeWeightOne - point.weight);
    a.taps[x].right = static_cast<int16_t>(point.weight);
  }
  const int sourceBytes = 3 * sourceWidth;
  // Counting stops at the first block that fails, so blocks cover an unbroken run from sample 0
  // and the rest starts at 8 * blocks.
  int blocks = 0;
  // In a shorter row a window's start would be negative.
  if (sourceBytes >= kWindowBytes) {
    while (blocks < MaxBlocks(width) && BuildBlock(a, blocks, sourceBytes)) ++blocks;
  }
  return ResizeColumns{width, sourceBytes, a.taps, blocks, a.windows, a.pairsA, a.pairsB, a.weights};
}

}  // namespace tessaline
