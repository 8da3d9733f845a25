// SSSE3 rows where byte shuffles pay: the 24-bit format's pair and doubled
// rows (rows_128.h); the other formats keep SSE2's rows.
// Tails: pair rows overlap, doubled rows through a block's buffer.
#define SIMD_ISA_SSSE3
#include "display/rows_128.h"

namespace dravik::display {

void AddSsse3Rows(Rows& rows) {
  using namespace SIMD_ISA_NAMESPACE;
  AddPixelRows<Format::kBgr24>(rows);
}

}  // namespace dravik::display
