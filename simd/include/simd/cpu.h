// The CPU level that SIMD rows are chosen for: one detection and one cap for
// every kernel family of the tree (the primitives, display, rendering).
//
// Levels are ordered: a CPU of one level runs every level below it.
// CappedCpuLevel() applies TESSALINE_CPU, the same setting that caps the
// primitive library, so one variable lowers every family at once. How a
// family fills its row table from the level is in simd/dispatch.h.
//
// The library (target dravik_simd) is built with hidden symbols and has no
// exported functions: each binary that links it (a shared library, a test
// program) holds its own copy, and none of it appears in an export table.
// SetCpuLevelCapForTesting therefore caps only the copy of the binary that
// calls it.
#ifndef SIMD_CPU_H
#define SIMD_CPU_H

#include <vector>

namespace simd {

// The instruction sets SIMD rows are written for, lowest first.
enum class CpuLevel {
  kC = 0,
  kSse2 = 1,
  kSsse3 = 2,
  kAvx2 = 3,
  kAvx512 = 4,      // AVX-512 F, BW and VL (Skylake-X and later, Zen 4 and later)
  kAvx512Vbmi = 5,  // and VBMI's byte permutes across the vector (Ice Lake, Zen 4 and later)
  kHighest = kAvx512Vbmi
};

// The best level this CPU runs, and its operating system keeps the state of
// (the YMM registers for AVX2; also the opmask and ZMM registers for AVX-512,
// which an OS may leave off). Detected once per process.
CpuLevel DetectedCpuLevel();

// The level to choose rows for: the detected one, capped by TESSALINE_CPU
// (c, sse2, ssse3, avx2, avx512 or avx512vbmi; other values are ignored) and
// by the test cap.
CpuLevel CappedCpuLevel();

// Caps what CappedCpuLevel() returns from now on, in this binary; kHighest
// removes the cap. Tables already filled keep their rows.
void SetCpuLevelCapForTesting(CpuLevel cap);

// The level named by text (the names of TESSALINE_CPU), or false.
bool ParseCpuLevel(const char* text, CpuLevel* level);

// "c", "sse2", "ssse3", "avx2", "avx512" or "avx512vbmi".
const char* CpuLevelName(CpuLevel level);

// What a machine without the level lacks, as a skipped test says it:
// "no AVX-512", "no AVX-512 VBMI", ...
const char* CpuLevelLack(CpuLevel level);

// Every level, kC to kHighest: the parameters of an every-level test, which
// skips those this CPU lacks and says so (tests/support/every_level.h).
inline std::vector<CpuLevel> AllCpuLevels() {
  std::vector<CpuLevel> levels;
  for (int l = 0; l <= static_cast<int>(CpuLevel::kHighest); ++l) levels.push_back(static_cast<CpuLevel>(l));
  return levels;
}

// kC, then every level up to the detected one: the levels a test can run.
inline std::vector<CpuLevel> LevelsOfThisCpu() {
  std::vector<CpuLevel> levels;
  for (int l = 0; l <= static_cast<int>(DetectedCpuLevel()); ++l) levels.push_back(static_cast<CpuLevel>(l));
  return levels;
}

}  // namespace simd

#endif
