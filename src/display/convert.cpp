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

// The doubled frame is made one strip of kStrip output columns
// at a time, top to bottom, so that every horizontally interpolated source
// row is made once per strip and kept on the stack while the output rows
// that need it are made.
static_assert(kStrip % 4 == 0, "strips start at a chroma sample");

// Output i sits at source i / 2 - 1/4: between sources i / 2 and the one
// before (i even) or after (i odd), weights 3 and 1 of 4.
struct Taps {
  int near;
  int far;
  int nearWeight;
};

Taps LumaTaps(int i, int count) {
  const int k = i >> 1;
  return {k, (i & 1) ? std::min(k + 1, count - 1) : std::max(k - 1, 0), 3};
}

// Chroma samples sit at the centre of their 2 x 2 block: output i at chroma
// (i + 1/2) / 4 - 1/2, weights 5:3, 7:1, 7:1, 5:3 of 8 around i / 4.
Taps ChromaTaps(int i, int count) {
  static constexpr int kNear[4] = {5, 7, 7, 5};
  const int k = i >> 2;
  const int phase = i & 3;
  return {k, phase < 2 ? std::max(k - 1, 0) : std::min(k + 1, count - 1), kNear[phase]};
}

// The horizontal passes of the last three source rows asked for: the rows
// an output row needs are always within one of each other.
class RowCache {
 public:
  RowCache(const uint8_t* plane, int step, int count, HorizontalPass pass)
      : plane_(plane), step_(step), count_(count), pass_(pass) {}

  void Restart(int x0, int n) {
    x0_ = x0, n_ = n;
    for (int& r : rows_) r = -1;
  }

  const int16_t* Row(int r) {
    const int slot = r % 3;
    if (rows_[slot] != r) {
      pass_(plane_ + static_cast<ptrdiff_t>(r) * step_, count_, x0_, n_, data_[slot]);
      rows_[slot] = r;
    }
    return data_[slot];
  }

 private:
  const uint8_t* plane_;
  int step_;
  int count_;
  HorizontalPass pass_;
  int x0_ = 0, n_ = 0;
  int rows_[3] = {-1, -1, -1};
  int16_t data_[3][kStrip + 4];
};

}  // namespace

void ConvertDoubled(const Rows& rows, Format format, const Planes& src, Destination dst) {
  const DoubledRow doubled = rows.doubled[static_cast<int>(format)];
  const int bytes = BytesPerPixel(format);
  const int outWidth = 2 * src.width;
  const int chromaWidth = (src.width + 1) / 2;
  const int chromaHeight = (src.height + 1) / 2;
  RowCache luma(src.y, src.yStep, src.width, rows.doubleLuma);
  RowCache cb(src.u, src.uStep, chromaWidth, rows.quadrupleChroma);
  RowCache cr(src.v, src.vStep, chromaWidth, rows.quadrupleChroma);
  for (int x0 = 0; x0 < outWidth; x0 += kStrip) {
    const int n = std::min(kStrip, outWidth - x0);
    luma.Restart(x0, n);
    cb.Restart(x0, n);
    cr.Restart(x0, n);
    for (int row = 0; row < 2 * src.height; ++row) {
      const Taps ly = LumaTaps(row, src.height);
      const Taps cy = ChromaTaps(row, chromaHeight);
      // The three rows a plane's taps need are in its cache at once.
      const Interpolated in{luma.Row(ly.near), luma.Row(ly.far), ly.nearWeight,  cb.Row(cy.near),
                            cb.Row(cy.far),    cr.Row(cy.near),  cr.Row(cy.far), cy.nearWeight};
      doubled(in, dst.pixels + static_cast<ptrdiff_t>(row) * dst.step + static_cast<ptrdiff_t>(bytes) * x0,
              n);
    }
  }
}

}  // namespace dravik::display
