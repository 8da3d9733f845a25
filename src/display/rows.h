// Row functions of the display conversion, one table per CPU level.
// rows_c.cpp holds the table-driven reference rows; SIMD rows give the same
// bytes.
#ifndef DRAVIK_DISPLAY_ROWS_H
#define DRAVIK_DISPLAY_ROWS_H

#include <cstdint>

#include "simd/cpu.h"

namespace dravik::display {

enum class Format {
  kBgra32,
  kRgba32,
  kBgr24,
  kRgb565,
  kRgb555,
  kPalette8
};
constexpr int kFormatCount = 6;

constexpr int BytesPerPixel(Format format) {
  switch (format) {
    case Format::kBgra32:
    case Format::kRgba32:
      return 4;
    case Format::kBgr24:
      return 3;
    case Format::kRgb565:
    case Format::kRgb555:
      return 2;
    case Format::kPalette8:
      break;
  }
  return 1;
}

// Two luma rows that share one chroma row ((width + 1) / 2 samples of Cb
// and Cr) into two destination rows of width pixels: y0 into d0, then y1
// into d1. For an odd last row y1 is y0 and d1 is d0.
using PairRow = void (*)(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                         uint8_t* d0, uint8_t* d1, int width);

// One row with a Cb and a Cr sample for every pixel.
using FullRow = void (*)(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* d, int width);

// One output row of the doubled family from the horizontal passes of the two
// source rows of each plane around it: luma samples are sums of weight 4,
// blended yWeight to 4 - yWeight and rounded by 16; chroma samples sums of
// weight 8, blended chromaWeight to 8 - chromaWeight and rounded by 64.
struct Interpolated {
  const int16_t* yNear;
  const int16_t* yFar;
  int yWeight;
  const int16_t* uNear;
  const int16_t* uFar;
  const int16_t* vNear;
  const int16_t* vFar;
  int chromaWeight;
};
using DoubledRow = void (*)(const Interpolated& rows, uint8_t* d, int width);

// Output columns per strip of the doubled family (a multiple of 4).
constexpr int kStrip = 512;

// One source row's horizontal pass over the strip of output columns [x0, x0
// + n): luma doubled (sums of weight 4, 2 outputs a sample), chroma
// quadrupled (sums of weight 8, 4 outputs a sample), edges repeated. count
// is the row's samples; out takes n values (chroma: n rounded up to 4).
using HorizontalPass = void (*)(const uint8_t* row, int count, int x0, int n, int16_t* out);

struct Rows {
  PairRow pair[kFormatCount];
  HorizontalPass doubleLuma;
  HorizontalPass quadrupleChroma;
  DoubledRow doubled[kFormatCount];
  // Reference rows only: what the tests pack their own samples with.
  FullRow full[kFormatCount];
};

const Rows& ReferenceRows();
void AddSse2Rows(Rows& rows);
void AddAvx2Rows(Rows& rows);

// The reference rows with those of every level up to `level` over them.
Rows RowsFor(simd::CpuLevel level);

// The rows of the capped CPU level, chosen once.
const Rows& ActiveRows();

}  // namespace dravik::display

#endif
