// The fixed-point inverse of the writer's BT.601 studio-range conversion, and
// the palette of the 8-bit formats with its YCbCr lookup table.
#ifndef DRAVIK_DISPLAY_COLOUR_TABLES_H
#define DRAVIK_DISPLAY_COLOUR_TABLES_H

#include <cstdint>

namespace dravik::display {

// A channel is the sum of a luma term and one or two chroma terms, all with
// kFractionBits fraction bits, shifted down and clamped to 0..255. Each term
// fits in 16 bits and so does every sum that does not clamp, which lets SIMD
// rows add with 16-bit saturation and get the same bytes.
//   luma term:   ((y x 257 x kLumaScale) >> 16) + kLumaBias
//   chroma term: (c - 128) x coefficient
// The coefficients invert the primitive library's 15-bit forward matrix:
// 1.16442 x 64, and 1.59605, 0.39173, 0.81296, 2.01727 x 64 rounded.
constexpr int kFractionBits = 6;
constexpr int kLumaScale = 19004;
constexpr int kLumaBias = 32 - 1192;  // rounding, less 16 x 74.523
constexpr int kRedFromCr = 102;
constexpr int kGreenFromCb = -25;
constexpr int kGreenFromCr = -52;
constexpr int kBlueFromCb = 129;

// The terms of every sample value.
struct ColourTables {
  int16_t luma[256];
  int16_t redFromCr[256];
  int16_t greenFromCb[256];
  int16_t greenFromCr[256];
  int16_t blueFromCb[256];
};

// Built once, on first use, thread-safe.
const ColourTables& Colours();

// The palette: a 6 x 6 x 6 cube, then 40 greys.
constexpr int kPaletteSize = 256;
constexpr int kCubeLevels = 6;
constexpr int kCubeEntries = kCubeLevels * kCubeLevels * kCubeLevels;

// Cells of the nearest-entry table: Y in steps of 4, Cb and Cr in steps of 8.
constexpr int kLumaCellShift = 2;
constexpr int kChromaCellShift = 3;
constexpr int kLumaCells = 256 >> kLumaCellShift;
constexpr int kChromaCells = 256 >> kChromaCellShift;

struct PaletteTables {
  uint8_t rgb[3 * kPaletteSize];
  // Each entry's Y, Cb and Cr (exact BT.601 studio range).
  float ycbcr[kPaletteSize][3];
  // The entry nearest to each cell's centre, [Cb cell][Cr cell][Y cell]:
  // the entries of one chroma cell are one aligned line of 64 bytes.
  alignas(64) uint8_t nearest[kChromaCells * kChromaCells * kLumaCells];
};

// Built once, on first use, thread-safe.
const PaletteTables& Palette();

}  // namespace dravik::display

#endif
