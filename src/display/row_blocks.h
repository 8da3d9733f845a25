// What every display row file shares, compiled for the file's own
// instruction set: the clamp and palette cell of the table-driven rows, and
// the loops of the SIMD rows. Pair rows: blocks side by side, the last one
// moved back to overlap the one before it (simd/tails.h), so no block reads
// or writes past a row; rows too short for a block, and the odd last column
// of a row pair, go to the reference rows. Doubled rows: blocks start at a
// chroma sample, so the rest of a row goes through a buffer of one block.
#ifndef DRAVIK_DISPLAY_ROW_BLOCKS_H
#define DRAVIK_DISPLAY_ROW_BLOCKS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "display/colour_tables.h"
#include "display/rows.h"
#include "simd/isa.h"
#include "simd/tails.h"

namespace dravik::display {
namespace SIMD_ISA_NAMESPACE {

using simd::SIMD_ISA_NAMESPACE::StepsOverlapped;

inline uint8_t ClampChannel(int sum) {
  const int value = sum >> kFractionBits;
  return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

inline int PaletteCell(int y, int cb, int cr) {
  return ((cb >> kChromaCellShift) * kChromaCells + (cr >> kChromaCellShift)) * kLumaCells +
         (y >> kLumaCellShift);
}

// The palette entries of kPixels cells (PaletteCell's numbers) into d: the
// SIMD rows work out the cells, the nearest-entry table gives the entries.
template <int kPixels>
inline void PaletteEntries(const uint8_t* nearest, const uint16_t* cells, uint8_t* d) {
  for (int i = 0; i < kPixels; ++i) d[i] = nearest[cells[i]];
}

// block(x) converts kPixels columns of both rows from the even column x.
template <Format F, int kPixels, typename Block>
void PairRowInBlocks(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* d0,
                     uint8_t* d1, int width, Block block) {
  const PairRow reference = ReferenceRows().pair[static_cast<int>(F)];
  const int paired = width & ~1;
  if (paired < kPixels) return reference(y0, y1, u, v, d0, d1, width);
  StepsOverlapped<kPixels>(paired, block);
  if (paired < width) {
    const int at = BytesPerPixel(F) * paired;
    reference(y0 + paired, y1 + paired, u + paired / 2, v + paired / 2, d0 + at, d1 + at, 1);
  }
}

// Output columns per strip of a doubled row: a multiple of every block and
// of 4, so each strip starts at a chroma sample.
constexpr int kDoubledStrip = 1024;

// The vertical blends of the source samples one strip of a doubled row
// reaches, and one more on each side (the edge sample past an edge): luma
// sample i is source x0 / 2 - 1 + i, chroma sample i source x0 / 4 - 1 + i.
// A block at column x of the strip interpolates across y + x / 2 and u, v +
// x / 4 (its samples from the one before to the one after).
struct DoubledStrip {
  alignas(64) int16_t y[kDoubledStrip / 2 + 2];
  alignas(64) int16_t u[kDoubledStrip / 4 + 2];
  alignas(64) int16_t v[kDoubledStrip / 4 + 2];
};

// out[i] = near[s] x wn + far[s] x wf for s = first + i clamped to 0..size - 1.
inline void VerticalSums(const uint8_t* near, const uint8_t* far, int wn, int wf, int first, int count,
                         int size, int16_t* out) {
  const auto sum = [&](int s) { return static_cast<int16_t>(near[s] * wn + far[s] * wf); };
  int i = 0;
  for (; i < count && first + i < 0; ++i) out[i] = sum(0);
  const int inside = std::min(count, size - first);
  for (; i < inside; ++i) out[i] = static_cast<int16_t>(near[first + i] * wn + far[first + i] * wf);
  for (; i < count; ++i) out[i] = sum(size - 1);
}

// block(strip, x, out) writes the kPixels output columns from column x of
// the strip at out (x a multiple of kPixels).
template <Format F, int kPixels, typename Block>
void DoubledRowInStrips(const DoubledSource& s, uint8_t* d, Block block) {
  static_assert(kDoubledStrip % kPixels == 0 && kPixels % 4 == 0, "blocks start at a chroma sample");
  constexpr int kBytes = BytesPerPixel(F);
  const int outWidth = 2 * s.width;
  const int chroma = (s.width + 1) / 2;
  const int yFar = 4 - s.yWeight, cFar = 8 - s.chromaWeight;
  DoubledStrip strip;
  for (int x0 = 0; x0 < outWidth; x0 += kDoubledStrip) {
    const int n = std::min(kDoubledStrip, outWidth - x0);
    const int blocks = (n + kPixels - 1) / kPixels * kPixels;
    VerticalSums(s.yNear, s.yFar, s.yWeight, yFar, x0 / 2 - 1, blocks / 2 + 2, s.width, strip.y);
    VerticalSums(s.uNear, s.uFar, s.chromaWeight, cFar, x0 / 4 - 1, blocks / 4 + 2, chroma, strip.u);
    VerticalSums(s.vNear, s.vFar, s.chromaWeight, cFar, x0 / 4 - 1, blocks / 4 + 2, chroma, strip.v);
    uint8_t* out = d + static_cast<ptrdiff_t>(kBytes) * x0;
    int x = 0;
    for (; x + kPixels <= n; x += kPixels) block(strip, x, out + kBytes * x);
    if (x < n) {
      alignas(64) uint8_t rest[kPixels * kBytes];
      block(strip, x, rest);
      std::memcpy(out + kBytes * x, rest, static_cast<size_t>(kBytes) * (n - x));
    }
  }
}

}  // namespace SIMD_ISA_NAMESPACE
}  // namespace dravik::display

#endif
