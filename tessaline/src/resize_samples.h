// The arithmetic of one resize sample, shared by the reference rows and the
// samples that the SIMD rows' blocks do not cover.
#ifndef TESSALINE_RESIZE_SAMPLES_H
#define TESSALINE_RESIZE_SAMPLES_H

#include <cstdint>
#include <cstring>

#include "kernels.h"
#include "simd/isa.h"

namespace tessaline {
namespace SIMD_ISA_NAMESPACE {

// Byte `channel` of a destination pixel through its tap, value x 128.
inline int16_t ResizeHorizontalSample(const uint8_t* src, const ResizeTap& tap, int channel) {
  constexpr int kRound = 1 << (kResizeHorizontalShift - 1);
  const uint8_t* p = src + tap.offset + channel;
  int sum = p[0] * tap.left + kRound;
  if (tap.right != 0) sum += p[3] * tap.right;
  return static_cast<int16_t>(sum >> kResizeHorizontalShift);
}

// Samples [first, end) of a horizontal row, one at a time.
inline void ResizeHorizontalSamples(const uint8_t* src, const ResizeColumns& columns, int16_t* dst, int first,
                                    int end) {
  for (int s = first; s < end; ++s) {
    dst[s] = ResizeHorizontalSample(src, columns.taps[s / 3], s % 3);
  }
}

// A byte blended from two horizontal samples, the bottom one weighing fy of
// 2048: the blend keeps value x 128, then rounds to a byte.
inline uint8_t ResizeVerticalSample(int top, int bottom, int fy) {
  constexpr int kBlendOne = 1 << kResizeBlendBits;
  const int w = fy << (kResizeBlendBits - kResizeWeightBits);
  int blend = (top * (kBlendOne - w) + bottom * w + kBlendOne / 2) >> kResizeBlendBits;
  return static_cast<uint8_t>((blend + (1 << (kResizeFractionBits - 1))) >> kResizeFractionBits);
}

// A vertical row of count samples, fewer than kSamples, through buffers of
// kSamples: row, the SIMD row itself, runs there on kSamples, uncached.
template <int kSamples, typename Row>
void ResizeVerticalThroughStack(const int16_t* top, const int16_t* bottom, uint8_t* dst, int fy, int count,
                                Row row) {
  alignas(32) int16_t t[kSamples] = {};
  alignas(32) int16_t b[kSamples] = {};
  alignas(32) uint8_t out[kSamples];
  std::memcpy(t, top, sizeof(int16_t) * static_cast<size_t>(count));
  std::memcpy(b, bottom, sizeof(int16_t) * static_cast<size_t>(count));
  row(t, b, out, fy, kSamples, false);
  std::memcpy(dst, out, static_cast<size_t>(count));
}

}  // namespace SIMD_ISA_NAMESPACE
}  // namespace tessaline

#endif
