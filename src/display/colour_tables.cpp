/*
 * Computes the fixed-point colour terms and the 256-colour palette with its nearest-entry table.
 * Each set is built on the first call of its accessor and kept in a function-local static, so
 * later callers share one read-only object. The palette build runs in a fixed order, as the search
 * needs the YCbCr values and those need the finished colours.
 */
#include "display/colour_tables.h"

#include <cfloat>

namespace dravik::display {
namespace {

ColourTables MakeColours() {
  ColourTables t{};
  for (int i = 0; i < 256; ++i) {
    // Black, 16, gives 1192 - 1160 = 32, which shifts down to 0; white, 235, gives 17513 - 1160 =
    // 16353, which shifts down to 255.
    t.luma[i] = static_cast<int16_t>(((i * 257 * kLumaScale) >> 16) + kLumaBias);
    const int c = i - 128;
    t.redFromCr[i] = static_cast<int16_t>(c * kRedFromCr);
    t.greenFromCb[i] = static_cast<int16_t>(c * kGreenFromCb);
    t.greenFromCr[i] = static_cast<int16_t>(c * kGreenFromCr);
    t.blueFromCb[i] = static_cast<int16_t>(c * kBlueFromCb);
  }
  return t;
}

void ToYCbCr(int r, int g, int b, float out[3]) {
  out[0] = 16.0f + (65.481f * r + 128.553f * g + 24.966f * b) / 255.0f;
  out[1] = 128.0f + (-37.797f * r - 74.203f * g + 112.0f * b) / 255.0f;
  out[2] = 128.0f + (112.0f * r - 93.786f * g - 18.214f * b) / 255.0f;
}

float Square(float x) {
  return x * x;
}

// Lives in static storage: about 70 KB.
PaletteTables MakePalette() {
  PaletteTables p{};
  int n = 0;
  for (int r = 0; r < kCubeLevels; ++r) {
    for (int g = 0; g < kCubeLevels; ++g) {
      for (int b = 0; b < kCubeLevels; ++b, ++n) {
        p.rgb[3 * n] = static_cast<uint8_t>(51 * r);
        p.rgb[3 * n + 1] = static_cast<uint8_t>(51 * g);
        p.rgb[3 * n + 2] = static_cast<uint8_t>(51 * b);
      }
    }
  }
  // The ramp of 46 greys 255 k / 45 holds the cube's six at every ninth k.
  for (int k = 0; k <= 45; ++k) {
    // Skipping the six greys the cube already holds leaves 40, which with its 216 entries fill the
    // palette exactly.
    if (k % 9 == 0) continue;
    const uint8_t grey = static_cast<uint8_t>((255 * k + 22) / 45);
    p.rgb[3 * n] = p.rgb[3 * n + 1] = p.rgb[3 * n + 2] = grey;
    ++n;
  }
  for (int i = 0; i < kPaletteSize; ++i)
    ToYCbCr(p.rgb[3 * i], p.rgb[3 * i + 1], p.rgb[3 * i + 2], p.ycbcr[i]);

  // Distances add up per axis: the Y and Cb parts are summed once per
  // (Y, Cb) cell pair, then each Cr cell adds its own.
  float partial[kPaletteSize];
  float crPart[kChromaCells][kPaletteSize];
  for (int v = 0; v < kChromaCells; ++v) {
    // The centre is the mean of the cell's samples: cell 16 covers 128 to 135, so 131.5.
    const float cr = ((v << kChromaCellShift) + (1 << kChromaCellShift) / 2.0f) - 0.5f;
    for (int i = 0; i < kPaletteSize; ++i) crPart[v][i] = Square(p.ycbcr[i][2] - cr);
  }
  for (int y = 0; y < kLumaCells; ++y) {
    const float luma = ((y << kLumaCellShift) + (1 << kLumaCellShift) / 2.0f) - 0.5f;
    for (int u = 0; u < kChromaCells; ++u) {
      const float cb = ((u << kChromaCellShift) + (1 << kChromaCellShift) / 2.0f) - 0.5f;
      for (int i = 0; i < kPaletteSize; ++i)
        partial[i] = Square(p.ycbcr[i][0] - luma) + Square(p.ycbcr[i][1] - cb);
      for (int v = 0; v < kChromaCells; ++v) {
        float best = FLT_MAX;
        int bestIndex = 0;
        for (int i = 0; i < kPaletteSize; ++i) {
          const float d = partial[i] + crPart[v][i];
          // The strict comparison leaves a tie with the lower index, so cube entries win over ramp
          // greys.
          if (d < best) {
            best = d;
            bestIndex = i;
          }
        }
        p.nearest[(u * kChromaCells + v) * kLumaCells + y] = static_cast<uint8_t>(bestIndex);
      }
    }
  }
  return p;
}

}  // namespace

const ColourTables& Colours() {
  static const ColourTables tables = MakeColours();
  return tables;
}

const PaletteTables& Palette() {
  static const PaletteTables palette = MakePalette();
  return palette;
}

}  // namespace dravik::display
