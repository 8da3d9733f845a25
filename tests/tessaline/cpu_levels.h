// The CPU levels this machine runs, for tests that try every kernel table.
#ifndef TESTS_TESSALINE_CPU_LEVELS_H
#define TESTS_TESSALINE_CPU_LEVELS_H

#include <vector>

#include "cpu.h"

namespace tessaline::test {

// kC first, then every SIMD level up to the detected one.
inline std::vector<CpuLevel> LevelsOfThisCpu() {
  std::vector<CpuLevel> levels;
  for (int l = 0; l <= static_cast<int>(DetectedCpuLevel()); ++l) {
    levels.push_back(static_cast<CpuLevel>(l));
  }
  return levels;
}

}  // namespace tessaline::test

#endif
