/*
 * Finds the highest level the processor reports and lets TESSALINE_CPU lower it but never raise
 * it. Names and levels are tied by position, so kNames must keep the order of CpuLevel.
 */
#include "cpu.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tessaline {
namespace {

const char* const kNames[] = {"c", "sse2", "ssse3", "avx2"};

}  // namespace

CpuLevel DetectedCpuLevel() {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_cpu_init();
  // Tested from the highest level down, as the first hit is returned.
  if (__builtin_cpu_supports("avx2")) return CpuLevel::kAvx2;
  if (__builtin_cpu_supports("ssse3")) return CpuLevel::kSsse3;
  if (__builtin_cpu_supports("sse2")) return CpuLevel::kSse2;
#endif
  return CpuLevel::kC;
}

CpuLevel CappedCpuLevel() {
  CpuLevel level = DetectedCpuLevel();
  CpuLevel cap;
  const char* text = std::getenv("TESSALINE_CPU");
  // cap is read only after a successful parse; an unknown name leaves the detected level.
  if (text != nullptr && ParseCpuLevel(text, &cap)) level = std::min(level, cap);
  return level;
}

bool ParseCpuLevel(const char* text, CpuLevel* level) {
  for (int i = 0; i < 4; ++i) {
    if (std::strcmp(text, kNames[i]) == 0) {
      *level = static_cast<CpuLevel>(i);
      return true;
    }
  }
  return false;
}

const char* CpuLevelName(CpuLevel level) {
  return kNames[static_cast<int>(level)];
}

}  // namespace tessaline
