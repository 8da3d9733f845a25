// Reference rows: table lookups, the truth every SIMD row is tested against.
#define SIMD_ISA_C
#include "display/colour_tables.h"
#include "display/horizontal_passes.h"
#include "display/row_blocks.h"
#include "display/rows.h"

namespace dravik::display {
namespace SIMD_ISA_NAMESPACE {
namespace {

struct Rgb {
  uint8_t r, g, b;
};

Rgb ToRgb(const ColourTables& t, int y, int u, int v) {
  const int luma = t.luma[y];
  return {ClampChannel(luma + t.redFromCr[v]), ClampChannel(luma + t.greenFromCb[u] + t.greenFromCr[v]),
          ClampChannel(luma + t.blueFromCb[u])};
}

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
  for (int x = 0; x < width; ++x) PackPixel<F>(t, y0[x], u[x / 2], v[x / 2], d0 + kBytes * x);
  for (int x = 0; x < width; ++x) PackPixel<F>(t, y1[x], u[x / 2], v[x / 2], d1 + kBytes * x);
}

template <Format F>
void FullRowC(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* d, int width) {
  const ColourTables& t = Colours();
  constexpr int kBytes = BytesPerPixel(F);
  for (int x = 0; x < width; ++x) PackPixel<F>(t, y[x], u[x], v[x], d + kBytes * x);
}

template <Format F>
void DoubledRowC(const Interpolated& in, uint8_t* d, int width) {
  const ColourTables& t = Colours();
  constexpr int kBytes = BytesPerPixel(F);
  const int yFar = 4 - in.yWeight, cFar = 8 - in.chromaWeight;
  for (int x = 0; x < width; ++x) {
    const int y = (in.yWeight * in.yNear[x] + yFar * in.yFar[x] + 8) >> 4;
    const int u = (in.chromaWeight * in.uNear[x] + cFar * in.uFar[x] + 32) >> 6;
    const int v = (in.chromaWeight * in.vNear[x] + cFar * in.vFar[x] + 32) >> 6;
    PackPixel<F>(t, y, u, v, d + kBytes * x);
  }
}

}  // namespace
}  // namespace SIMD_ISA_NAMESPACE

const Rows& ReferenceRows() {
  using namespace SIMD_ISA_NAMESPACE;
  static const Rows rows = {
      {PairRowC<Format::kBgra32>, PairRowC<Format::kRgba32>, PairRowC<Format::kBgr24>,
       PairRowC<Format::kRgb565>, PairRowC<Format::kRgb555>, PairRowC<Format::kPalette8>},
      DoubleLumaPass,
      QuadrupleChromaPass,
      {DoubledRowC<Format::kBgra32>, DoubledRowC<Format::kRgba32>, DoubledRowC<Format::kBgr24>,
       DoubledRowC<Format::kRgb565>, DoubledRowC<Format::kRgb555>, DoubledRowC<Format::kPalette8>},
      {FullRowC<Format::kBgra32>, FullRowC<Format::kRgba32>, FullRowC<Format::kBgr24>,
       FullRowC<Format::kRgb565>, FullRowC<Format::kRgb555>, FullRowC<Format::kPalette8>},
  };
  return rows;
}

}  // namespace dravik::display
