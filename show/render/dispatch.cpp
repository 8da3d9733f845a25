// The one place where the rendering rows are chosen for a CPU level.
#include "rows.h"

namespace dravik::show::render {
namespace {

const char* const kNames[] = {"c", "sse2", "avx2"};

RowLevel DetectedRowLevel() {
  return RowLevel::kC;
}

}  // namespace

Rows RowsFor(RowLevel level) {
  Rows rows{VerticalRowC, HorizontalRowC, BlendRowC};
  if (level >= RowLevel::kSse2) AddSse2Rows(rows);
  if (level >= RowLevel::kAvx2) AddAvx2Rows(rows);
  return rows;
}

RowLevel ActiveRowLevel() {
  static const RowLevel level = DetectedRowLevel();
  return level;
}

const Rows& ActiveRows() {
  static const Rows rows = RowsFor(ActiveRowLevel());
  return rows;
}

const char* RowLevelName(RowLevel level) {
  return kNames[static_cast<int>(level)];
}

}  // namespace dravik::show::render
