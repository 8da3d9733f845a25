// The one place where the rendering rows are chosen for a CPU level.
#include "simd/dispatch.h"
#include "rows.h"

namespace dravik::show::render {

Rows RowsFor(simd::CpuLevel level) {
  Rows rows{VerticalRowC, HorizontalRowC, BlendRowC, MaskedBlendRowC, CoverRowC};
  if (level >= simd::CpuLevel::kSse2) AddSse2Rows(rows);
  if (level >= simd::CpuLevel::kAvx2) AddAvx2Rows(rows);
  if (level >= simd::CpuLevel::kAvx512) AddAvx512Rows(rows);
  return rows;
}

const Rows& ActiveRows() {
  return simd::Memo<Rows, RowsFor>();
}

}  // namespace dravik::show::render
