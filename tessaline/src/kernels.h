// Row kernels: the per-row work of every operation, one table per CPU level.
// rows_c.cpp holds the reference rows; the SIMD rows must give the same bytes.
#ifndef TESSALINE_KERNELS_H
#define TESSALINE_KERNELS_H

#include <cstdint>

#include "simd/cpu.h"

namespace tessaline {

using simd::CpuLevel;

// Horizontal resize taps for one destination pixel: the byte offset of the
// left source pixel and the weights of the left and right pixels (sum 2048).
// A right weight of 0 means the right pixel is not read.
struct ResizeTap {
  int32_t offset;
  int16_t left;
  int16_t right;
};

// The horizontal pass of one call. Besides the taps, the shuffle rows use
// blocks of 8 destination samples (a sample is one byte of a pixel), each
// block gathered from two 16-byte windows inside the source row.
struct ResizeColumns {
  int width;               // destination pixels
  int sourceBytes;         // bytes of one source row
  const ResizeTap* taps;   // width taps
  int blockCount;          // the blocks cover samples [0, 8 x blockCount)
  const int32_t* windows;  // per block: byte offsets of windows A and B
  // Per block and window, 16 bytes: for each sample the positions of its left
  // and right byte in that window, or 0x80 when the other window has them.
  const uint8_t* pairsA;
  const uint8_t* pairsB;
  const int16_t* weights;  // per sample of the blocks: right weight x 16
};

// Fixed-point scales of the resize: weights of 11 bits; the horizontal pass
// keeps 7 fraction bits per sample (value x 128) in 16 bits, so it shifts a
// byte times a weight right by the difference; the vertical pass blends two
// such samples with the weight scaled to 15 bits, then rounds away the 7
// fraction bits.
constexpr int kResizeWeightBits = 11;
constexpr int kResizeWeightOne = 1 << kResizeWeightBits;
constexpr int kResizeFractionBits = 7;
constexpr int kResizeHorizontalShift = kResizeWeightBits - kResizeFractionBits;
constexpr int kResizeBlendBits = 15;

struct Kernels {
  // width pixels of value[0..2].
  void (*setRow)(const uint8_t value[3], uint8_t* dst, int width);
  // width pixels in reverse order. With stream set, the bytes may bypass the
  // cache on their way to memory.
  void (*mirrorRow)(const uint8_t* src, uint8_t* dst, int width, bool stream);
  // width pixels in place, bytes 0 and 2 exchanged.
  void (*swapRedBlueRow)(uint8_t* row, int width);
  // Two rows of width red, green, blue pixels to their width Y samples each
  // and the (width + 1) / 2 Cb and Cr samples of their 2 x 2 blocks. For an
  // odd last row both pixel rows are that row, and both Y rows the same row.
  void (*rgbToYuvRows)(const uint8_t* rgb0, const uint8_t* rgb1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                       uint8_t* v, int width);
  // 3 x columns.width samples (value x 128) from source row src. upcoming is
  // the source row read next, or null: rows may fetch it into the cache ahead.
  void (*resizeHorizontalRow)(const uint8_t* src, const ResizeColumns& columns, int16_t* dst,
                              const uint8_t* upcoming);
  // count bytes blended from two horizontal rows, bottom weight fy of 2048.
  // With stream set, the bytes may bypass the cache on their way to memory.
  void (*resizeVerticalRow)(const int16_t* top, const int16_t* bottom, uint8_t* dst, int fy, int count,
                            bool stream);
};

// The reference rows.
const Kernels& ReferenceKernels();

// The rows of a level, falling back to lower levels for rows a level lacks.
// The level must be one the CPU has.
Kernels KernelsFor(CpuLevel level);

// The rows of this process: its CPU's best level, capped by TESSALINE_CPU.
const Kernels& ActiveKernels();

}  // namespace tessaline

#endif
