// SSSE3 resize rows: byte shuffles gather each block of samples, pmulhrsw
// weighs them across and blends rows down.
// Tails: horizontal, the samples no block covers go through the reference
// samples (blocks end where two windows no longer hold a block's bytes);
// vertical overlap (simd/tails.h).
#define SIMD_ISA_SSSE3
#include <cstddef>

#include "resize_samples.h"
#include "simd_helpers.h"
#include "simd_rows.h"

namespace tessaline {
namespace SIMD_ISA_NAMESPACE {
namespace {

constexpr int kBlendShift = kResizeBlendBits - kResizeWeightBits;

// Eight samples x 128 of block k.
__m128i HorizontalBlock(const uint8_t* src, const ResizeColumns& columns, ptrdiff_t k) {
  const __m128i rightMinusLeft = _mm_set1_epi16(0x01FF);  // bytes -1, 1
  const __m128i lowBytes = _mm_set1_epi16(0x00FF);
  __m128i a = Load16(src + columns.windows[2 * k]);
  __m128i b = Load16(src + columns.windows[2 * k + 1]);
  __m128i pairs = _mm_or_si128(_mm_shuffle_epi8(a, Load16(columns.pairsA + 16 * k)),
                               _mm_shuffle_epi8(b, Load16(columns.pairsB + 16 * k)));
  __m128i difference = _mm_slli_epi16(_mm_maddubs_epi16(pairs, rightMinusLeft), kResizeFractionBits);
  __m128i left = _mm_slli_epi16(_mm_and_si128(pairs, lowBytes), kResizeFractionBits);
  return _mm_add_epi16(left, _mm_mulhrs_epi16(difference, Load16(columns.weights + 8 * k)));
}

void ResizeHorizontalRowSsse3(const uint8_t* src, const ResizeColumns& columns, int16_t* dst,
                              const uint8_t* upcoming) {
  // A local copy, which the stores cannot change, keeps the tables in registers.
  const ResizeColumns local = columns;
  for (ptrdiff_t k = 0; k < local.blockCount; ++k) {
    // Every second block fetches the upcoming row's bytes at the same place.
    if (upcoming != nullptr && (k & 1) == 0) {
      _mm_prefetch(reinterpret_cast<const char*>(upcoming + local.windows[2 * k]), _MM_HINT_T0);
    }
    Store16(dst + 8 * k, HorizontalBlock(src, local, k));
  }
  ResizeHorizontalSamples(src, columns, dst, 8 * columns.blockCount, 3 * columns.width);
}

// Sixteen bytes blended from two rows with the bottom weight x 16.
__m128i Vertical16(const int16_t* top, const int16_t* bottom, __m128i weight) {
  const __m128i round = _mm_set1_epi16(1 << (kResizeFractionBits - 1));
  __m128i t0 = Load16(top);
  __m128i t1 = Load16(top + 8);
  __m128i b0 = Load16(bottom);
  __m128i b1 = Load16(bottom + 8);
  __m128i v0 = _mm_add_epi16(t0, _mm_mulhrs_epi16(_mm_sub_epi16(b0, t0), weight));
  __m128i v1 = _mm_add_epi16(t1, _mm_mulhrs_epi16(_mm_sub_epi16(b1, t1), weight));
  v0 = _mm_srli_epi16(_mm_add_epi16(v0, round), kResizeFractionBits);
  v1 = _mm_srli_epi16(_mm_add_epi16(v1, round), kResizeFractionBits);
  return _mm_packus_epi16(v0, v1);
}

void ResizeVerticalRowSsse3(const int16_t* top, const int16_t* bottom, uint8_t* dst, int fy, int count,
                            bool stream) {
  if (count < 16) return ResizeVerticalThroughStack<16>(top, bottom, dst, fy, count, ResizeVerticalRowSsse3);
  const __m128i weight = _mm_set1_epi16(static_cast<int16_t>(fy << kBlendShift));
  WriteRowOverlapped<__m128i>(dst, count, stream,
                              [&](int i) { return Vertical16(top + i, bottom + i, weight); });
}

}  // namespace
}  // namespace SIMD_ISA_NAMESPACE

void AddSsse3ResizeRows(Kernels& kernels) {
  using namespace SIMD_ISA_NAMESPACE;
  kernels.resizeHorizontalRow = ResizeHorizontalRowSsse3;
  kernels.resizeVerticalRow = ResizeVerticalRowSsse3;
}

}  // namespace tessaline
