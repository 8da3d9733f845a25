// What every display row file shares, compiled for the file's own
// instruction set: the clamp and palette cell of the table-driven rows, and
// the loops of the SIMD rows: blocks side by side, the last one moved back
// to overlap the one before it (simd/tails.h), so no block reads or writes
// past a row. Rows too short for a block, and the odd last column of a row
// pair, go to the reference rows.
#ifndef DRAVIK_DISPLAY_ROW_BLOCKS_H
#define DRAVIK_DISPLAY_ROW_BLOCKS_H

#include <cstdint>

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
  return ((y >> kLumaCellShift) * kChromaCells + (cb >> kChromaCellShift)) * kChromaCells +
         (cr >> kChromaCellShift);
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

// block(x) converts kPixels columns from column x.
template <Format F, int kPixels, typename Block>
void DoubledRowInBlocks(const Interpolated& in, uint8_t* d, int width, Block block) {
  if (width < kPixels) return ReferenceRows().doubled[static_cast<int>(F)](in, d, width);
  StepsOverlapped<kPixels>(width, block);
}

}  // namespace SIMD_ISA_NAMESPACE
}  // namespace dravik::display

#endif
