// The one place where the rendering rows are chosen for a CPU level.
#include "rows.h"

namespace dravik::show::render {

Rows RowsFor(tessaline::CpuLevel level) {
  Rows rows{VerticalRowC, HorizontalRowC, BlendRowC};
  if (level >= tessaline::CpuLevel::kSse2) AddSse2Rows(rows);
  if (level >= tessaline::CpuLevel::kAvx2) AddAvx2Rows(rows);
  return rows;
}

const Rows& ActiveRows() {
  static const Rows rows = RowsFor(tessaline::CappedCpuLevel());
  return rows;
}

}  // namespace dravik::show::render
