// The one place where the reduction's rows are chosen for a CPU level.
#include "reduce_rows.h"
#include "simd/dispatch.h"

namespace dravik::show {

ReduceRows ReduceRowsFor(simd::CpuLevel level) {
  ReduceRows rows{ReduceColumnsC, ReducePixelsC};
  if (level >= simd::CpuLevel::kSse2) AddReduceSse2Rows(rows);
  if (level >= simd::CpuLevel::kSsse3) AddReduceSsse3Rows(rows);
  if (level >= simd::CpuLevel::kAvx2) AddReduceAvx2Rows(rows);
  if (level >= simd::CpuLevel::kAvx512) AddReduceAvx512Rows(rows);
  return rows;
}

const ReduceRows& ActiveReduceRows() {
  return simd::Memo<ReduceRows, ReduceRowsFor>();
}

}  // namespace dravik::show
