// The loops shared by the SIMD rows: blocks side by side, the last one moved
// back to overlap the one before it, so no block reads or writes past a row.
// Rows too short for a block, and the odd last column of a row pair, go to
// the reference rows.
#ifndef DRAVIK_DISPLAY_ROW_BLOCKS_H
#define DRAVIK_DISPLAY_ROW_BLOCKS_H

#include <cstdint>

#include "display/rows.h"

namespace dravik::display {

// block(x) converts kPixels columns of both rows from the even column x.
template <Format F, int kPixels, typename Block>
void PairRowInBlocks(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* d0,
                     uint8_t* d1, int width, Block block) {
  const PairRow reference = ReferenceRows().pair[static_cast<int>(F)];
  const int paired = width & ~1;
  if (paired < kPixels) return reference(y0, y1, u, v, d0, d1, width);
  int x = 0;
  for (; x + kPixels <= paired; x += kPixels) block(x);
  if (x < paired) block(paired - kPixels);
  if (paired < width) {
    const int at = BytesPerPixel(F) * paired;
    reference(y0 + paired, y1 + paired, u + paired / 2, v + paired / 2, d0 + at, d1 + at, 1);
  }
}

// block(x) converts kPixels columns from column x.
template <Format F, int kPixels, typename Block>
void DoubledRowInBlocks(const Interpolated& in, uint8_t* d, int width, Block block) {
  if (width < kPixels) return ReferenceRows().doubled[static_cast<int>(F)](in, d, width);
  int x = 0;
  for (; x + kPixels <= width; x += kPixels) block(x);
  if (x < width) block(width - kPixels);
}

}  // namespace dravik::display

#endif
