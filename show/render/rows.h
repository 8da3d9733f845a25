// The row kernels of the rendering, one table for each CPU level. The C rows
// in rows_c.cpp are the reference; every other level gives the same bytes.
#ifndef DRAVIK_SHOW_RENDER_ROWS_H
#define DRAVIK_SHOW_RENDER_ROWS_H

#include <cstddef>
#include <cstdint>

#include "render.h"
#include "simd/cpu.h"
#include "threshold_map.h"

namespace dravik::show::render {

// Positions and weights are in 1/128 of a pixel.
constexpr int kWeightBits = 7;
constexpr int kWeightOne = 1 << kWeightBits;

// Prepared levels store 4 bytes a pixel: B, G, R, 0 (or R, G, B, 0).
constexpr int kLevelPixelBytes = 4;

// Blend weights are in 1/256.
constexpr int kBlendBits = 8;
constexpr int kBlendOne = 1 << kBlendBits;

// One function type per row kind: the table's members and the reference
// rows are declared with them.
// out[i] = top[i] x (128 - fy) + bottom[i] x fy for i < count; 0 <= fy <= 128.
using VerticalRow = void(const uint8_t* top, const uint8_t* bottom, int count, int fy, int16_t* out);
// count pixels of 3 bytes: pixel i blends the 4-sample pixels at column[i]
// and column[i] + 1 of temp by the low and high 16 bits of weight[i] (they
// sum to 128), rounded to a byte; channel 3 is dropped.
using HorizontalRow = void(const int16_t* temp, const int32_t* column, const uint32_t* weight, int count,
                           uint8_t* out);
// out[i] = (a[i] x (256 - w) + b[i] x w + 128) >> 8 for i < count; out may
// be a or b; 0 <= w <= 256.
using BlendRow = void(const uint8_t* a, const uint8_t* b, size_t count, int w, uint8_t* out);

// count pixels of 3 bytes from the start of a block: pixel i blends a and b
// by MaskWeight(blocks[i / kMaskBlock], t[i], position, smooth); out may be
// a or b.
using MaskedBlendRow = void(const uint8_t* a, const uint8_t* b, const uint16_t* t, const MaskBlock* blocks,
                            int count, int position, bool smooth, uint8_t* out);

// In place on count pixels of 3 bytes at bgr: with p = coverage[i] x
// opacity, w = (p + (p >> 8) + 128) >> 8 (0 to 255) and v = w + (w >> 7) (0
// to 256), each channel c of pixel i becomes (c (256 - v) + colour[c] v +
// 128) >> 8. 0 <= opacity <= 255.
using CoverRow = void(uint8_t* bgr, const uint8_t* coverage, int count, const uint8_t* colour, int opacity);

struct Rows {
  VerticalRow* vertical;
  HorizontalRow* horizontal;
  BlendRow* blend;
  MaskedBlendRow* maskedBlend;
  CoverRow* cover;
};

// The rows of a level: the C rows with each level's own up to it placed
// over them (SSSE3 runs the SSE2 rows).
Rows RowsFor(simd::CpuLevel level);

// The rows of the best level this CPU runs, capped like the primitives.
const Rows& ActiveRows();

// The reference rows, also used by the SIMD rows for short rows.
VerticalRow VerticalRowC;
HorizontalRow HorizontalRowC;
BlendRow BlendRowC;
MaskedBlendRow MaskedBlendRowC;
CoverRow CoverRowC;

// Makes a renderer draw with the rows of one level, for tests.
struct RendererTesting {
  static void UseRows(Renderer& renderer, const Rows& rows);
};

void AddSse2Rows(Rows& rows);
void AddAvx2Rows(Rows& rows);
void AddAvx512Rows(Rows& rows);

}  // namespace dravik::show::render

#endif
