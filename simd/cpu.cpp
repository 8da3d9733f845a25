#include "simd/cpu.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace simd {
namespace {

const char* const kNames[] = {"c", "sse2", "ssse3", "avx2"};
constexpr int kLevelCount = sizeof(kNames) / sizeof(kNames[0]);

std::atomic<int> testCap{static_cast<int>(CpuLevel::kAvx2)};

CpuLevel Detect() {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return CpuLevel::kAvx2;
  if (__builtin_cpu_supports("ssse3")) return CpuLevel::kSsse3;
  if (__builtin_cpu_supports("sse2")) return CpuLevel::kSse2;
#endif
  return CpuLevel::kC;
}

}  // namespace

CpuLevel DetectedCpuLevel() {
  static const CpuLevel level = Detect();
  return level;
}

CpuLevel CappedCpuLevel() {
  CpuLevel level = std::min(DetectedCpuLevel(), static_cast<CpuLevel>(testCap.load()));
  CpuLevel cap;
  const char* text = std::getenv("TESSALINE_CPU");
  if (text != nullptr && ParseCpuLevel(text, &cap)) level = std::min(level, cap);
  return level;
}

void SetCpuLevelCapForTesting(CpuLevel cap) {
  testCap.store(static_cast<int>(cap));
}

bool ParseCpuLevel(const char* text, CpuLevel* level) {
  for (int i = 0; i < kLevelCount; ++i) {
    if (std::strcmp(text, kNames[i]) == 0) {
      *level = static_cast<CpuLevel>(i);
      return true;
    }
  }
  return false;
}

const char* CpuLevelName(CpuLevel level) {
  const int i = static_cast<int>(level);
  return i >= 0 && i < kLevelCount ? kNames[i] : "unknown";
}

}  // namespace simd
