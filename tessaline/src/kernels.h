// Row kernels: the per-row work of every operation, one table per CPU level.
// rows_c.cpp holds the reference rows; the SIMD rows must give the same bytes.
#ifndef TESSALINE_KERNELS_H
#define TESSALINE_KERNELS_H

#include <cstdint>

#include "cpu.h"

namespace tessaline {

// Horizontal resize taps for one destination column: the byte offset of the
// left source pixel and the weights of the left and right pixels (sum 2048).
struct ResizeTap {
  int32_t offset;
  int16_t left;
  int16_t right;
};

// Fixed-point scales of the resize: weights of 11 bits; the horizontal pass
// keeps 7 fraction bits per sample (value x 128) in 16 bits.
constexpr int kResizeWeightBits = 11;
constexpr int kResizeWeightOne = 1 << kResizeWeightBits;
constexpr int kResizeHorizontalShift = 4;

struct Kernels {
  // width pixels of value[0..2].
  void (*setRow)(const uint8_t value[3], uint8_t* dst, int width);
  // width pixels in reverse order.
  void (*mirrorRow)(const uint8_t* src, uint8_t* dst, int width);
  // width pixels in place, bytes 0 and 2 exchanged.
  void (*swapRedBlueRow)(uint8_t* row, int width);
  // width Y samples from width red, green, blue pixels.
  void (*rgbToYRow)(const uint8_t* rgb, uint8_t* y, int width);
  // (width + 1) / 2 Cb and Cr samples from two rows of width pixels (the same
  // row twice for an odd last row).
  void (*rgbToUVRow)(const uint8_t* rgb0, const uint8_t* rgb1, uint8_t* u, uint8_t* v,
                     int width);
  // 3 x width samples (value x 128) from source row src through taps.
  void (*resizeHorizontalRow)(const uint8_t* src, const ResizeTap* taps, int16_t* dst,
                              int width);
  // count bytes blended from two horizontal rows, bottom weight fy of 2048.
  void (*resizeVerticalRow)(const int16_t* top, const int16_t* bottom, uint8_t* dst, int fy,
                            int count);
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
