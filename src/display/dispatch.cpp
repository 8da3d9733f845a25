// The one place where display rows are chosen for a CPU level.
#include "display/rows.h"

namespace dravik::display {

Rows RowsFor(tessaline::CpuLevel level) {
  Rows rows = ReferenceRows();
  if (level >= tessaline::CpuLevel::kSse2) AddSse2Rows(rows);
  if (level >= tessaline::CpuLevel::kAvx2) AddAvx2Rows(rows);
  return rows;
}

const Rows& ActiveRows() {
  static const Rows rows = RowsFor(tessaline::CappedCpuLevel());
  return rows;
}

}  // namespace dravik::display
