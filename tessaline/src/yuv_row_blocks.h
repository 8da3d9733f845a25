// The loop shared by the SIMD conversions of a pair of rows.
#ifndef TESSALINE_YUV_ROW_BLOCKS_H
#define TESSALINE_YUV_ROW_BLOCKS_H

#include <cstdint>
#include <cstring>

#include "simd/isa.h"
#include "simd/tails.h"

namespace tessaline {
namespace SIMD_ISA_NAMESPACE {

using simd::SIMD_ISA_NAMESPACE::StepsOverlapped;

// block(rgb0, rgb1, y0, y1, u, v) converts kPixels pixels of both rows: their
// Y samples and the Cb and Cr of their kPixels / 2 blocks of 2 x 2.

// The count pixels (fewer than kPixels) of both rows from column first, an
// even column, through buffers of one block; an odd last pixel is paired
// with itself.
template <int kPixels, typename Block>
void ConvertRestThroughStack(const uint8_t* rgb0, const uint8_t* rgb1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                             uint8_t* v, int first, int count, Block block) {
  alignas(32) uint8_t in0[3 * kPixels] = {};
  alignas(32) uint8_t in1[3 * kPixels] = {};
  alignas(32) uint8_t out0[kPixels], out1[kPixels], outU[kPixels / 2], outV[kPixels / 2];
  const size_t bytes = 3 * static_cast<size_t>(count);
  std::memcpy(in0, rgb0 + 3 * first, bytes);
  std::memcpy(in1, rgb1 + 3 * first, bytes);
  if (count % 2 != 0) {
    std::memcpy(in0 + bytes, in0 + bytes - 3, 3);
    std::memcpy(in1 + bytes, in1 + bytes - 3, 3);
  }
  block(in0, in1, out0, out1, outU, outV);
  const size_t chroma = static_cast<size_t>(count + 1) / 2;
  std::memcpy(y0 + first, out0, static_cast<size_t>(count));
  std::memcpy(y1 + first, out1, static_cast<size_t>(count));
  std::memcpy(u + first / 2, outU, chroma);
  std::memcpy(v + first / 2, outV, chroma);
}

// Converts two rows of width pixels in blocks (tail: overlap): blocks side by
// side over the paired columns, the last one overlapping the one before it.
// An odd last column, and rows too short for a block, go through the stack.
template <int kPixels, typename Block>
void ConvertRowPairInBlocks(const uint8_t* rgb0, const uint8_t* rgb1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                            uint8_t* v, int width, Block block) {
  static_assert(kPixels % 2 == 0, "blocks of whole 2 x 2 blocks");
  const int paired = width & ~1;
  int done = 0;
  if (paired >= kPixels) {
    StepsOverlapped<kPixels>(
        paired, [&](int x) { block(rgb0 + 3 * x, rgb1 + 3 * x, y0 + x, y1 + x, u + x / 2, v + x / 2); });
    done = paired;
  }
  if (done < width) ConvertRestThroughStack<kPixels>(rgb0, rgb1, y0, y1, u, v, done, width - done, block);
}

}  // namespace SIMD_ISA_NAMESPACE
}  // namespace tessaline

#endif
