// libyuv held to the instruction sets of one of our CPU levels while a
// benchmark runs, so each level is compared with libyuv at the same level:
// up to AVX2 the same sets (MaskCpuFlags), above it all libyuv has.
#ifndef DRAVIK_BENCH_LIBYUV_CAP_H
#define DRAVIK_BENCH_LIBYUV_CAP_H

#include <string>
#include <vector>

#include "simd/cpu.h"

#ifdef BENCH_HAVE_LIBYUV
#  include <libyuv.h>
#endif

namespace bench {

// The name of libyuv's level for ours: ours up to avx2, "all" above.
inline std::string LibyuvLevelName(simd::CpuLevel level) {
  return level > simd::CpuLevel::kAvx2 ? "all" : simd::CpuLevelName(level);
}

// The levels to run libyuv at: every one up to AVX2 this CPU has, then all.
inline std::vector<simd::CpuLevel> LibyuvLevels() {
  std::vector<simd::CpuLevel> levels;
  for (simd::CpuLevel level : simd::LevelsOfThisCpu()) {
    if (level <= simd::CpuLevel::kAvx2) levels.push_back(level);
  }
  levels.push_back(simd::CpuLevel::kHighest);
  return levels;
}

#ifdef BENCH_HAVE_LIBYUV

inline int LibyuvFlags(simd::CpuLevel level) {
  using namespace libyuv;
  const int sse2 = kCpuInitialized | kCpuHasX86 | kCpuHasSSE2;
  const int ssse3 = sse2 | kCpuHasSSSE3;
  const int avx2 = ssse3 | kCpuHasSSE41 | kCpuHasSSE42 | kCpuHasAVX | kCpuHasAVX2 | kCpuHasERMS |
                   kCpuHasFMA3 | kCpuHasF16C;
  switch (level) {
    case simd::CpuLevel::kC:
      return kCpuInitialized;
    case simd::CpuLevel::kSse2:
      return sse2;
    case simd::CpuLevel::kSsse3:
      return ssse3;
    case simd::CpuLevel::kAvx2:
      return avx2;
    default:
      return -1;
  }
}

class LibyuvCap {
 public:
  explicit LibyuvCap(simd::CpuLevel level) { libyuv::MaskCpuFlags(LibyuvFlags(level)); }
  ~LibyuvCap() { libyuv::MaskCpuFlags(-1); }
  LibyuvCap(const LibyuvCap&) = delete;
  LibyuvCap& operator=(const LibyuvCap&) = delete;
};

#endif  // BENCH_HAVE_LIBYUV

}  // namespace bench

#endif
