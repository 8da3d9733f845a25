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

}  // namespace

// Each output row straight from its source rows: no interpolated frame.
void ConvertDoubled(const Rows& rows, Format format, const Planes& src, Destination dst) {
  const DoubledRow doubled = rows.doubled[static_cast<int>(format)];
  const int chromaHeight = (src.height + 1) / 2;
  const auto at = [](const uint8_t* plane, int step, int r) {
    return plane + static_cast<ptrdiff_t>(r) * step;
  };
  for (int row = 0; row < 2 * src.height; ++row) {
    const Taps ly = LumaTaps(row, src.height);
    const Taps cy = ChromaTaps(row, chromaHeight);
    const DoubledSource in{at(src.y, src.yStep, ly.near),
                           at(src.y, src.yStep, ly.far),
                           ly.nearWeight,
                           at(src.u, src.uStep, cy.near),
                           at(src.u, src.uStep, cy.far),
                           at(src.v, src.vStep, cy.near),
                           at(src.v, src.vStep, cy.far),
                           cy.nearWeight,
                           src.width};
    doubled(in, dst.pixels + static_cast<ptrdiff_t>(row) * dst.step);
  }
}

}  // namespace dravik::display
