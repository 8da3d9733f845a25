// The one place where display rows are chosen for a CPU level.
#include "display/rows.h"

namespace dravik::display {

Rows RowsFor(tessaline::CpuLevel /*level*/) {
  Rows rows = ReferenceRows();
  return rows;
}

const Rows& ActiveRows() {
  static const Rows rows = RowsFor(tessaline::CappedCpuLevel());
  return rows;
}

}  // namespace dravik::display
