// CPU levels the SIMD rows are written for.
#ifndef TESSALINE_CPU_H
#define TESSALINE_CPU_H

namespace tessaline {

enum class CpuLevel {
  kC = 0,
  kSse2 = 1,
  kSsse3 = 2,
  kAvx2 = 3
};

// The best level this CPU runs.
CpuLevel DetectedCpuLevel();

// The detected level, capped by TESSALINE_CPU (c, sse2, ssse3 or avx2) when set.
CpuLevel CappedCpuLevel();

// The level named by text, or false when the name is unknown.
bool ParseCpuLevel(const char* text, CpuLevel* level);

const char* CpuLevelName(CpuLevel level);

}  // namespace tessaline

#endif
