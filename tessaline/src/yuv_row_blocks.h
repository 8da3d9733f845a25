// The loop shared by the SIMD conversions of a pair of rows.
#ifndef TESSALINE_YUV_ROW_BLOCKS_H
#define TESSALINE_YUV_ROW_BLOCKS_H

#include <cstdint>

#include "kernels.h"

namespace tessaline {

// Converts the paired columns of two rows with block(x), which converts
// kPixels pixels of both rows from column x: blocks side by side, the last one
// overlapping the one before it. Rows too short for a block, and an odd last
// column, go to the reference rows.
template <int kPixels, typename Block>
void ConvertRowPairInBlocks(const uint8_t* rgb0, const uint8_t* rgb1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                            uint8_t* v, int width, Block block) {
  const int paired = width & ~1;
  if (paired < kPixels) {
    ReferenceKernels().rgbToYuvRows(rgb0, rgb1, y0, y1, u, v, width);
    return;
  }
  int x = 0;
  for (; x + kPixels <= paired; x += kPixels) block(x);
  if (x < paired) block(paired - kPixels);
  if (paired < width) {
    const int last = 3 * paired;
    ReferenceKernels().rgbToYuvRows(rgb0 + last, rgb1 + last, y0 + paired, y1 + paired, u + paired / 2,
                                    v + paired / 2, 1);
  }
}

}  // namespace tessaline

#endif
