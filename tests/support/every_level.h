// Every CPU level as the parameter of a kernel test, in every family: each
// test runs once per level, kC to the highest the kit knows, and a level
// this CPU (or its operating system) lacks is skipped with the reason, such
// as "skipped: no AVX-512", never passed in silence.
//
//   class MyEveryLevel : public dravik::test::EveryLevelTest {};
//   TEST_P(MyEveryLevel, SameBytes) { ... KernelsFor(level()) ... }
//   DRAVIK_INSTANTIATE_EVERY_LEVEL(Levels, MyEveryLevel);
#ifndef DRAVIK_TESTS_SUPPORT_EVERY_LEVEL_H
#define DRAVIK_TESTS_SUPPORT_EVERY_LEVEL_H

#include <gtest/gtest.h>

#include <string>

#include "simd/cpu.h"

namespace dravik::test {

class EveryLevelTest : public testing::TestWithParam<simd::CpuLevel> {
 protected:
  void SetUp() override {
    if (GetParam() > simd::DetectedCpuLevel()) GTEST_SKIP() << "skipped: " << simd::CpuLevelLack(GetParam());
  }
  simd::CpuLevel level() const { return GetParam(); }
};

inline std::string LevelParameterName(const testing::TestParamInfo<simd::CpuLevel>& info) {
  return simd::CpuLevelName(info.param);
}

}  // namespace dravik::test

#define DRAVIK_INSTANTIATE_EVERY_LEVEL(prefix, fixture)                              \
  INSTANTIATE_TEST_SUITE_P(prefix, fixture, testing::ValuesIn(simd::AllCpuLevels()), \
                           dravik::test::LevelParameterName)

#endif
