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

// One output row of the doubled family, 2 x width pixels, from the two
// source rows of each plane around it. Luma sample x is interpolated from
// sources x / 2 and its neighbour towards x (weights 3 and 1), then the near
// row's sum and the far one's blended yWeight to 4 - yWeight and rounded by
// 16; chroma samples from source x / 4 and a neighbour (weights 5:3, 7:1,
// 7:1, 5:3 by x % 4), blended chromaWeight to 8 - chromaWeight and rounded
// by 64. A neighbour past the edge is the edge sample.
struct DoubledSource {
  const uint8_t* yNear;
  const uint8_t* yFar;
  int yWeight;
  const uint8_t* uNear;
  const uint8_t* uFar;
  const uint8_t* vNear;
  const uint8_t* vFar;
  int chromaWeight;
  int width;  // source luma samples; chroma has (width + 1) / 2
};
using DoubledRow = void (*)(const DoubledSource& src, uint8_t* d);

struct Rows {
  PairRow pair[kFormatCount];
  DoubledRow doubled[kFormatCount];
  // Reference rows only: what the tests pack their own samples with.
  FullRow full[kFormatCount];
};

const Rows& ReferenceRows();
void AddSse2Rows(Rows& rows);
void AddSsse3Rows(Rows& rows);
void AddAvx2Rows(Rows& rows);
void AddAvx512Rows(Rows& rows);
void AddAvx512VbmiRows(Rows& rows);

// The reference rows with those of every level up to `level` over them.
Rows RowsFor(simd::CpuLevel level);

// The rows of the capped CPU level, chosen once.
const Rows& ActiveRows();

}  // namespace dravik::display

#endif
