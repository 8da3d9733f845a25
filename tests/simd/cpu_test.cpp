// The shared CPU level: names, the TESSALINE_CPU cap and the test cap.
#include "simd/cpu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace simd {
namespace {

// Null removes the variable. _putenv_s has no separate call for that; an empty value does it. The
// last argument of setenv makes it replace an existing value.
void SetLevelVariable(const char* value) {
#if defined(_WIN32)
  _putenv_s("TESSALINE_CPU", value == nullptr ? "" : value);
#else
  if (value == nullptr) {
    unsetenv("TESSALINE_CPU");
  } else {
    setenv("TESSALINE_CPU", value, 1);
  }
#endif
}

// Restores the variable and the test cap however a test ends.
class CpuLevelTest : public testing::Test {
 protected:
  // The value is copied into a string because the pointer from getenv may not outlive the next
  // change of the environment. The flag is kept apart from the text so that a variable that was
  // not set is removed again later. Clearing it here keeps a cap from the caller's shell out of
  // the tests.
  void SetUp() override {
    const char* value = std::getenv("TESSALINE_CPU");
    hadVariable_ = value != nullptr;
    if (hadVariable_) saved_ = value;
    SetLevelVariable(nullptr);
  }
  void TearDown() override {
    SetLevelVariable(hadVariable_ ? saved_.c_str() : nullptr);
    // The highest level as a cap limits nothing, so this lifts it.
    SetCpuLevelCapForTesting(CpuLevel::kHighest);
  }

 private:
  bool hadVariable_ = false;
  std::string saved_;
};

TEST_F(CpuLevelTest, NamesParseBackAndUnknownNamesAreRefused) {
  for (CpuLevel level : AllCpuLevels()) {
    CpuLevel parsed = CpuLevel::kC;
    ASSERT_TRUE(ParseCpuLevel(CpuLevelName(level), &parsed)) << CpuLevelName(level);
    EXPECT_EQ(parsed, level);
  }
  for (const char* name : {"", "AVX2", "sse4", "avx512f", "avx512bw", "AVX512", "c "}) {
    // Starts from a real level so that the check after the refused parse shows the output was left
    // untouched.
    CpuLevel parsed = CpuLevel::kSse2;
    EXPECT_FALSE(ParseCpuLevel(name, &parsed)) << '"' << name << '"';
    EXPECT_EQ(parsed, CpuLevel::kSse2);
  }
}

// The variable changes between calls in one process, so CappedCpuLevel has to read it afresh and
// not keep its first answer. An unknown name counts as no cap.
TEST_F(CpuLevelTest, VariableCapsTheDetectedLevelAndNeverRaisesIt) {
  EXPECT_EQ(CappedCpuLevel(), DetectedCpuLevel());
  for (CpuLevel cap : AllCpuLevels()) {
    SetLevelVariable(CpuLevelName(cap));
    EXPECT_EQ(CappedCpuLevel(), std::min(cap, DetectedCpuLevel())) << CpuLevelName(cap);
  }
  SetLevelVariable("fastest");
  EXPECT_EQ(CappedCpuLevel(), DetectedCpuLevel());
}

// Each cap is the lower one in turn: first the test cap kC against avx2, then sse2 once the test
// cap is lifted. The minimum with the detected level covers a CPU below SSE2.
TEST_F(CpuLevelTest, TestCapAndVariableTogetherTakeTheLower) {
  SetCpuLevelCapForTesting(CpuLevel::kC);
  EXPECT_EQ(CappedCpuLevel(), CpuLevel::kC);
  SetLevelVariable("avx2");
  EXPECT_EQ(CappedCpuLevel(), CpuLevel::kC);
  SetCpuLevelCapForTesting(CpuLevel::kHighest);
  SetLevelVariable("sse2");
  EXPECT_EQ(CappedCpuLevel(), std::min(CpuLevel::kSse2, DetectedCpuLevel()));
  SetLevelVariable(nullptr);
  EXPECT_EQ(CappedCpuLevel(), DetectedCpuLevel());
}

TEST_F(CpuLevelTest, EveryLevelHasADistinctNameAndLack) {
  const std::vector<CpuLevel> levels = AllCpuLevels();
  ASSERT_EQ(levels.back(), CpuLevel::kHighest);
  EXPECT_EQ(std::string(CpuLevelName(CpuLevel::kAvx512)), "avx512");
  EXPECT_EQ(std::string(CpuLevelLack(CpuLevel::kAvx512)), "no AVX-512");
  // Only neighbours in the list are compared.
  for (size_t i = 1; i < levels.size(); ++i) {
    EXPECT_STRNE(CpuLevelName(levels[i]), CpuLevelName(levels[i - 1]));
    EXPECT_STRNE(CpuLevelLack(levels[i]), CpuLevelLack(levels[i - 1]));
  }
}

// What CPUID and the OS's saved state say, against the kernel's own reading
// of them where it is at hand.
TEST_F(CpuLevelTest, DetectionAgreesWithTheCompilersCpuFeatures) {
#if (defined(__i386__) || defined(__x86_64__)) && defined(__GNUC__)
  __builtin_cpu_init();
  // The AVX-512 level needs all three features; a CPU with the foundation alone counts as a lower
  // level.
  const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                      __builtin_cpu_supports("avx512vl");
  const CpuLevel detected = DetectedCpuLevel();
  // Comparing two booleans checks both directions: a level claimed without the feature fails, and
  // so does a feature present without its level.
  EXPECT_EQ(detected >= CpuLevel::kAvx2, __builtin_cpu_supports("avx2") != 0);
  EXPECT_EQ(detected >= CpuLevel::kAvx512, avx512);
  EXPECT_EQ(detected >= CpuLevel::kAvx512Vbmi, avx512 && __builtin_cpu_supports("avx512vbmi"));
  std::printf("detected level: %s\n", CpuLevelName(detected));
#else
  GTEST_SKIP() << "skipped: no x86 CPU";
#endif
}

TEST_F(CpuLevelTest, LevelsOfThisCpuClimbFromCToTheDetectedLevel) {
  const std::vector<CpuLevel> levels = LevelsOfThisCpu();
  ASSERT_FALSE(levels.empty());
  EXPECT_EQ(levels.front(), CpuLevel::kC);
  EXPECT_EQ(levels.back(), DetectedCpuLevel());
  // Each level's number equals its index, so the list has no gaps or repeats.
  for (size_t i = 0; i < levels.size(); ++i) EXPECT_EQ(static_cast<size_t>(levels[i]), i);
}

}  // namespace
}  // namespace simd
