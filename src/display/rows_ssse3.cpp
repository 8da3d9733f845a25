// SSSE3 rows where byte shuffles pay: the 24-bit format's pair rows and
// the doubled family's luma (rows_128.h); the other pair rows and the
// palette keep SSE2's rows.
// Tails: pair rows overlap, doubled rows through a block's buffer.
#define SIMD_ISA_SSSE3
#include "display/rows_128.h"

namespace dravik::display {

void AddSsse3Rows(Rows& rows) {
  using namespace SIMD_ISA_NAMESPACE;
  AddPixelRows<Format::kBgr24>(rows);
  rows.doubled[static_cast<int>(Format::kBgra32)] = DoubledRow128<Format::kBgra32>;
  rows.doubled[static_cast<int>(Format::kRgba32)] = DoubledRow128<Format::kRgba32>;
  rows.doubled[static_cast<int>(Format::kRgb565)] = DoubledRow128<Format::kRgb565>;
  rows.doubled[static_cast<int>(Format::kRgb555)] = DoubledRow128<Format::kRgb555>;
}

}  // namespace dravik::display
