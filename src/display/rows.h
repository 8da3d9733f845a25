// Row functions of the display conversion, one table per CPU level.
// rows_c.cpp holds the table-driven reference rows; SIMD rows give the same
// bytes.
#ifndef DRAVIK_DISPLAY_ROWS_H
#define DRAVIK_DISPLAY_ROWS_H

#include <cstdint>

#include "tessaline/cpu.h"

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

// n samples (nearWeight x near + farWeight x far + half) >> shift, for the
// vertical pass of the doubled family; every sum fits in 15 bits.
using BlendRow = void (*)(const int16_t* near, const int16_t* far, int nearWeight, int farWeight, int shift,
                          uint8_t* out, int n);

struct Rows {
  PairRow pair[kFormatCount];
  FullRow full[kFormatCount];
  BlendRow blend;
};

const Rows& ReferenceRows();
void AddSse2Rows(Rows& rows);
void AddAvx2Rows(Rows& rows);

// The reference rows with those of every level up to `level` over them.
Rows RowsFor(tessaline::CpuLevel level);

// The rows of the capped CPU level, chosen once.
const Rows& ActiveRows();

}  // namespace dravik::display

#endif
