// What the reduction's SIMD rows share. Include it after the row file's
// SIMD_ISA_<level>: its helpers carry the file's level in their names.
#ifndef DRAVIK_SHOW_REDUCE_SIMD_H
#define DRAVIK_SHOW_REDUCE_SIMD_H

#include <cstdint>
#include <cstring>

#include "reduce_rows.h"
#include "simd/intrinsics.h"

namespace dravik::show {
namespace SIMD_ISA_NAMESPACE {

// Two weights as the 32-bit lane madd multiplies a pair of samples by.
inline int WeightPair(int16_t first, int16_t second) {
  return static_cast<int>(static_cast<uint16_t>(first) | static_cast<uint32_t>(static_cast<uint16_t>(second))
                                                             << 16);
}

// B, G and R of 32-bit sums (the fourth lane dropped) into 3 bytes.
inline void StorePixel(__m128i sums, uint8_t* out) {
  const __m128i v = _mm_srai_epi32(sums, kReduceRowShift);
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v, v), v);
  const uint32_t bgr = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
  std::memcpy(out, &bgr, 3);
}

}  // namespace SIMD_ISA_NAMESPACE
}  // namespace dravik::show

#endif
