/*
 * Finds the best SIMD level that both the processor and the operating system support, and lowers
 * it on request. Detection runs once and is kept, while the test cap and the environment variable
 * are read again on each call for the capped level. Levels are compared as ordered numbers, and
 * the same numbers index the name tables. Processors other than x86 get the plain C level.
 */
#include "simd/cpu.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#  include <cpuid.h>
#endif

namespace simd {
namespace {

// Both tables are indexed by the numeric CpuLevel, so their entries follow the enum's order.
const char* const kNames[] = {"c", "sse2", "ssse3", "avx2", "avx512", "avx512vbmi"};
const char* const kLacks[] = {"", "no SSE2", "no SSSE3", "no AVX2", "no AVX-512", "no AVX-512 VBMI"};
constexpr int kLevelCount = sizeof(kNames) / sizeof(kNames[0]);
static_assert(kLevelCount == static_cast<int>(CpuLevel::kHighest) + 1, "a name for every level");

// Starts at the highest level, where taking the minimum changes nothing.
std::atomic<int> testCap{static_cast<int>(CpuLevel::kHighest)};

#if defined(__i386__) || defined(__x86_64__)

// The register state the OS saves and restores (XCR0).
uint64_t OsSavedState() {
  uint32_t low, high;
  // ECX = 0 selects XCR0, and the result comes back in EDX:EAX. The instruction faults unless the
  // OS has enabled XSAVE, so Detect tests kOsxsave before calling this.
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (static_cast<uint64_t>(high) << 32) | low;
}

constexpr uint64_t kXmmYmmState = 0x6;     // SSE and AVX
constexpr uint64_t kAvx512State = 0xE0;    // opmask, upper ZMM 0..15, ZMM 16..31
constexpr uint32_t kOsxsave = 1u << 27;    // leaf 1, ECX
constexpr uint32_t kAvx = 1u << 28;        // leaf 1, ECX
constexpr uint32_t kAvx2 = 1u << 5;        // leaf 7, EBX
constexpr uint32_t kAvx512F = 1u << 16;    // leaf 7, EBX
constexpr uint32_t kAvx512Bw = 1u << 30;   // leaf 7, EBX
constexpr uint32_t kAvx512Vl = 1u << 31;   // leaf 7, EBX
constexpr uint32_t kAvx512Vbmi = 1u << 1;  // leaf 7, ECX

CpuLevel Detect() {
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return CpuLevel::kC;
  const bool sse2 = (edx & bit_SSE2) != 0;
  const bool ssse3 = (ecx & bit_SSSE3) != 0;
  const uint64_t state = (ecx & kOsxsave) != 0 ? OsSavedState() : 0;
  // Both state bits must be set: a state of 0x2 masks to 0x2, not 0x6, and AVX stays off although
  // the CPU has it.
  const bool avx = (ecx & kAvx) != 0 && (state & kXmmYmmState) == kXmmYmmState;
  // The zeros stand when leaf 7 does not exist, so every test for AVX2 and above then fails.
  unsigned ebx7 = 0, ecx7 = 0;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) {
    ebx7 = ebx;
    ecx7 = ecx;
  }
  const uint32_t avx512 = kAvx512F | kAvx512Bw | kAvx512Vl;
  if (avx && (ebx7 & kAvx2) != 0) {
    // A CPU with only some of F, BW and VL, or an OS that does not save all the AVX-512 state,
    // falls back to AVX2.
    if ((ebx7 & avx512) == avx512 && (state & kAvx512State) == kAvx512State) {
      return (ecx7 & kAvx512Vbmi) != 0 ? CpuLevel::kAvx512Vbmi : CpuLevel::kAvx512;
    }
    return CpuLevel::kAvx2;
  }
  if (ssse3) return CpuLevel::kSsse3;
  if (sse2) return CpuLevel::kSse2;
  return CpuLevel::kC;
}

#else

CpuLevel Detect() {
  return CpuLevel::kC;
}

#endif

}  // namespace

CpuLevel DetectedCpuLevel() {
  static const CpuLevel level = Detect();
  return level;
}

CpuLevel CappedCpuLevel() {
  CpuLevel level = std::min(DetectedCpuLevel(), static_cast<CpuLevel>(testCap.load()));
  CpuLevel cap;
  const char* text = std::getenv("TESSALINE_CPU");
  // An unknown name leaves the level alone. The variable can only lower it: avx512 on an AVX2
  // machine still gives AVX2.
  if (text != nullptr && ParseCpuLevel(text, &cap)) level = std::min(level, cap);
  return level;
}

void SetCpuLevelCapForTesting(CpuLevel cap) {
  testCap.store(static_cast<int>(cap));
}

bool ParseCpuLevel(const char* text, CpuLevel* level) {
  for (int i = 0; i < kLevelCount; ++i) {
    // The match is exact and case-sensitive, so "AVX2" is not found. On failure *level is left
    // unwritten, and text must not be null.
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

const char* CpuLevelLack(CpuLevel level) {
  const int i = static_cast<int>(level);
  return i >= 0 && i < kLevelCount ? kLacks[i] : "an unknown level";
}

}  // namespace simd
