// Reference rows: table lookups, the truth every SIMD row is tested against.
#define SIMD_ISA_C
#include <algorithm>

#include "display/colour_tables.h"
#include "display/row_blocks.h"
#include "display/rows.h"

namespace dravik::display {
namespace SIMD_ISA_NAMESPACE {
namespace {

struct Rgb {
  uint8_t r, g, b;
};

// Chroma reaches red through Cr alone, blue through Cb alone and green through both. The sums can
// leave the byte range, so clamping comes last, once per channel.
Rgb ToRgb(const ColourTables& t, int y, int u, int v) {
  const int luma = t.luma[y];
  return {ClampChannel(luma + t.redFromCr[v]), ClampChannel(luma + t.greenFromCb[u] + t.greenFromCr[v]),
          ClampChannel(luma + t.blueFromCb[u])};
}

// Writing byte by byte puts the low byte first on any host and needs no alignment of `d`.
void Store16(uint8_t* d, int word) {
  d[0] = static_cast<uint8_t>(word);
  d[1] = static_cast<uint8_t>(word >> 8);
}

template <Format F>
void PackPixel(const ColourTables& t, int y, int u, int v, uint8_t* d) {
  if constexpr (F == Format::kPalette8) {
    *d = Palette().nearest[PaletteCell(y, u, v)];
  } else {
    const Rgb c = ToRgb(t, y, u, v);
    if constexpr (F == Format::kBgra32) {
      d[0] = c.b, d[1] = c.g, d[2] = c.r, d[3] = 0xFF;
    } else if constexpr (F == Format::kRgba32) {
      d[0] = c.r, d[1] = c.g, d[2] = c.b, d[3] = 0xFF;
    } else if constexpr (F == Format::kBgr24) {
      d[0] = c.b, d[1] = c.g, d[2] = c.r;
    } else if constexpr (F == Format::kRgb565) {
      // Shifts bind tighter than `|`. Red 200, green 100, blue 50 give 25 << 11 | 25 << 5 | 6 =
      // 0xCB26, stored as 26 CB.
      Store16(d, (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3);
    } else {
      Store16(d, (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3);
    }
  }
}

template <Format F>
void PairRowC(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* d0,
              uint8_t* d1, int width) {
  const ColourTables& t = Colours();
  constexpr int kBytes = BytesPerPixel(F);
  // An odd width leaves the last column a chroma sample of its own: width 5 reads u[0] to u[2].
  // Both rows share these samples.
  for (int x = 0; x < width; ++x) PackPixel<F>(t, y0[x], u[x / 2], v[x / 2], d0 + kBytes * x);
  for (int x = 0; x < width; ++x) PackPixel<F>(t, y1[x], u[x / 2], v[x / 2], d1 + kBytes * x);
}

template <Format F>
void FullRowC(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* d, int width) {
  const ColourTables& t = Colours();
  constexpr int kBytes = BytesPerPixel(F);
  for (int x = 0; x < width; ++x) PackPixel<F>(t, y[x], u[x], v[x], d + kBytes * x);
}

// Writes 2 x s.width pixels, blending two source rows by weights out of 4 for luma and out of 8
// for chroma. The far rows are read even when their weight is 0, so their pointers must be valid.
template <Format F>
void DoubledRowC(const DoubledSource& s, uint8_t* d) {
  static constexpr int kChromaNear[4] = {5, 7, 7, 5};
  const ColourTables& t = Colours();
  constexpr int kBytes = BytesPerPixel(F);
  const int chroma = (s.width + 1) / 2;
  const int yFar = 4 - s.yWeight, cFar = 8 - s.chromaWeight;
  for (int x = 0; x < 2 * s.width; ++x) {
    const int j = x >> 1;
    // Even columns lean on the left neighbour, odd ones on the right. At the row's ends the
    // neighbour becomes the sample itself, which then carries the full weight of 4.
    const int jNext = (x & 1) ? std::min(j + 1, s.width - 1) : std::max(j - 1, 0);
    const int k = x >> 2, phase = x & 3;
    // One chroma sample spans four output columns; the first two lean left, the last two right. In
    // phase 0, a sample of 160 beside 80 gives (5 x 160 + 3 x 80) / 8 = 130.
    const int kNext = phase < 2 ? std::max(k - 1, 0) : std::min(k + 1, chroma - 1);
    const int w = kChromaNear[phase];
    const auto luma = [&](const uint8_t* row) { return 3 * row[j] + row[jNext]; };
    const auto chromaSum = [&](const uint8_t* row) { return w * row[k] + (8 - w) * row[kNext]; };
    // Weights total 4 x 4 = 16 here and 8 x 8 = 64 for chroma, so adding 8 or 32 before the shift
    // rounds to nearest. Rounding once, after both directions, avoids a second rounding error.
    const int y = (s.yWeight * luma(s.yNear) + yFar * luma(s.yFar) + 8) >> 4;
    const int u = (s.chromaWeight * chromaSum(s.uNear) + cFar * chromaSum(s.uFar) + 32) >> 6;
    const int v = (s.chromaWeight * chromaSum(s.vNear) + cFar * chromaSum(s.vFar) + 32) >> 6;
    PackPixel<F>(t, y, u, v, d + kBytes * x);
  }
}

}  // namespace
}  // namespace SIMD_ISA_NAMESPACE

const Rows& ReferenceRows() {
  using namespace SIMD_ISA_NAMESPACE;
  // Each list's order must match the numeric values of Format, because the SIMD files replace
  // entries by that index.
  static const Rows rows = {
      {PairRowC<Format::kBgra32>, PairRowC<Format::kRgba32>, PairRowC<Format::kBgr24>,
       PairRowC<Format::kRgb565>, PairRowC<Format::kRgb555>, PairRowC<Format::kPalette8>},
      {DoubledRowC<Format::kBgra32>, DoubledRowC<Format::kRgba32>, DoubledRowC<Format::kBgr24>,
       DoubledRowC<Format::kRgb565>, DoubledRowC<Format::kRgb555>, DoubledRowC<Format::kPalette8>},
      {FullRowC<Format::kBgra32>, FullRowC<Format::kRgba32>, FullRowC<Format::kBgr24>,
       FullRowC<Format::kRgb565>, FullRowC<Format::kRgb555>, FullRowC<Format::kPalette8>},
  };
  return rows;
}

}  // namespace dravik::display
