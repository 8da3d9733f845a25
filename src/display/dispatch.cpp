// The one place where display rows are chosen for a CPU level.
#include "simd/dispatch.h"
#include "display/rows.h"

namespace dravik::display {

Rows RowsFor(simd::CpuLevel level) {
  Rows rows = ReferenceRows();
  if (level >= simd::CpuLevel::kSse2) AddSse2Rows(rows);
  if (level >= simd::CpuLevel::kSsse3) AddSsse3Rows(rows);
  if (level >= simd::CpuLevel::kAvx2) AddAvx2Rows(rows);
  if (level >= simd::CpuLevel::kAvx512) AddAvx512Rows(rows);
  if (level >= simd::CpuLevel::kAvx512Vbmi) AddAvx512VbmiRows(rows);
  return rows;
}

const Rows& ActiveRows() {
  return simd::Memo<Rows, RowsFor>();
}

}  // namespace dravik::display
