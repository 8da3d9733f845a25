// SSE2 rows of every format and family (rows_128.h).
// Tails: pair rows overlap, doubled rows through a block's buffer.
#define SIMD_ISA_SSE2
#include "display/rows_128.h"

namespace dravik::display {

void AddSse2Rows(Rows& rows) {
  using namespace SIMD_ISA_NAMESPACE;
  AddPixelRows<Format::kBgra32>(rows);
  AddPixelRows<Format::kRgba32>(rows);
  AddPixelRows<Format::kBgr24>(rows);
  AddPixelRows<Format::kRgb565>(rows);
  AddPixelRows<Format::kRgb555>(rows);
  rows.pair[static_cast<int>(Format::kPalette8)] = PalettePairRow;
  rows.doubled[static_cast<int>(Format::kPalette8)] = PaletteDoubledRow;
}

}  // namespace dravik::display
