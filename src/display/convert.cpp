#include "display/convert.h"

#include <algorithm>
#include <cstddef>

namespace dravik::display {

void ConvertPairs(const Rows& rows, Format format, const Planes& src, Destination dst, bool bottomUp) {
  const PairRow pair = rows.pair[static_cast<int>(format)];
  const auto row = [&](int y) {
    const int at = bottomUp ? src.height - 1 - y : y;
    return dst.pixels + static_cast<ptrdiff_t>(at) * dst.step;
  };
  for (int cy = 0; 2 * cy < src.height; ++cy) {
    const int y = 2 * cy;
    const uint8_t* y0 = src.y + static_cast<ptrdiff_t>(y) * src.yStep;
    // An odd last row pairs with itself.
    const bool both = y + 1 < src.height;
    pair(y0, both ? y0 + src.yStep : y0, src.u + static_cast<ptrdiff_t>(cy) * src.uStep,
         src.v + static_cast<ptrdiff_t>(cy) * src.vStep, row(y), row(both ? y + 1 : y), src.width);
  }
}

namespace {

// Output pixels interpolated per pass; the passes' samples live on the stack.
constexpr int kChunk = 256;

// Two source rows and their weights, summing to `total`.
struct Taps {
  int first;
  int second;
  int firstWeight;
  int secondWeight;
};

// Doubling: output i sits at source i / 2 - 1 / 4, weights 3 and 1 in 4.
Taps LumaTaps(int i, int count) {
  const int k = i >> 1;
  const int other = (i & 1) ? std::min(k + 1, count - 1) : std::max(k - 1, 0);
  return {k, other, 3, 1};
}

// Chroma samples sit at the centre of their 2 x 2 block: output i at chroma
// (i + 1/2) / 4 - 1/2, weights in eighths 5:3, 7:1, 7:1, 5:3 around i / 4.
Taps ChromaTaps(int i, int count) {
  static constexpr int kNear[4] = {5, 7, 7, 5};
  const int k = i >> 2;
  const int phase = i & 3;
  const int other = phase < 2 ? std::max(k - 1, 0) : std::min(k + 1, count - 1);
  return {k, other, kNear[phase], 8 - kNear[phase]};
}

// One output row of luma: rows a (weight wa) and b, columns [x0, x0 + n).
void LumaRow(const uint8_t* a, const uint8_t* b, const Taps& vt, int width, int x0, int n, uint8_t* out) {
  for (int i = 0; i < n; ++i) {
    const Taps h = LumaTaps(x0 + i, width);
    const int near = vt.firstWeight * a[h.first] + vt.secondWeight * b[h.first];
    const int far = vt.firstWeight * a[h.second] + vt.secondWeight * b[h.second];
    out[i] = static_cast<uint8_t>((h.firstWeight * near + h.secondWeight * far + 8) >> 4);
  }
}

void ChromaRow(const uint8_t* a, const uint8_t* b, const Taps& vt, int width, int x0, int n, uint8_t* out) {
  for (int i = 0; i < n; ++i) {
    const Taps h = ChromaTaps(x0 + i, width);
    const int near = vt.firstWeight * a[h.first] + vt.secondWeight * b[h.first];
    const int far = vt.firstWeight * a[h.second] + vt.secondWeight * b[h.second];
    out[i] = static_cast<uint8_t>((h.firstWeight * near + h.secondWeight * far + 32) >> 6);
  }
}

}  // namespace

void ConvertDoubled(const Rows& rows, Format format, const Planes& src, Destination dst) {
  const FullRow full = rows.full[static_cast<int>(format)];
  const int bytes = BytesPerPixel(format);
  const int outWidth = 2 * src.width;
  const int chromaWidth = (src.width + 1) / 2;
  const int chromaHeight = (src.height + 1) / 2;
  uint8_t y[kChunk], u[kChunk], v[kChunk];
  for (int row = 0; row < 2 * src.height; ++row) {
    const Taps ly = LumaTaps(row, src.height);
    const Taps cy = ChromaTaps(row, chromaHeight);
    const uint8_t* la = src.y + static_cast<ptrdiff_t>(ly.first) * src.yStep;
    const uint8_t* lb = src.y + static_cast<ptrdiff_t>(ly.second) * src.yStep;
    const uint8_t* ua = src.u + static_cast<ptrdiff_t>(cy.first) * src.uStep;
    const uint8_t* ub = src.u + static_cast<ptrdiff_t>(cy.second) * src.uStep;
    const uint8_t* va = src.v + static_cast<ptrdiff_t>(cy.first) * src.vStep;
    const uint8_t* vb = src.v + static_cast<ptrdiff_t>(cy.second) * src.vStep;
    uint8_t* out = dst.pixels + static_cast<ptrdiff_t>(row) * dst.step;
    for (int x0 = 0; x0 < outWidth; x0 += kChunk) {
      const int n = std::min(kChunk, outWidth - x0);
      LumaRow(la, lb, ly, src.width, x0, n, y);
      ChromaRow(ua, ub, cy, chromaWidth, x0, n, u);
      ChromaRow(va, vb, cy, chromaWidth, x0, n, v);
      full(y, u, v, out + static_cast<ptrdiff_t>(bytes) * x0, n);
    }
  }
}

}  // namespace dravik::display
