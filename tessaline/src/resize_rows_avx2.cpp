// AVX2 resize rows: the SSSE3 arithmetic on two blocks, or 32 bytes, at once.
// Tails: horizontal, the samples no block covers go through the reference
// samples; vertical overlap (simd/tails.h).
#define SIMD_ISA_AVX2
#include <cstddef>

#include "resize_samples.h"
#include "simd_helpers.h"
#include "simd_rows.h"

namespace tessaline {
namespace SIMD_ISA_NAMESPACE {
namespace {

constexpr int kBlendShift = kResizeBlendBits - kResizeWeightBits;

// Samples x 128 from gathered pairs of left and right bytes and their weights.
__m256i WeighPairs(__m256i pairs, __m256i weights) {
  const __m256i rightMinusLeft = _mm256_set1_epi16(0x01FF);  // bytes -1, 1
  const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
  __m256i difference = _mm256_slli_epi16(_mm256_maddubs_epi16(pairs, rightMinusLeft), kResizeFractionBits);
  __m256i left = _mm256_slli_epi16(_mm256_and_si256(pairs, lowBytes), kResizeFractionBits);
  return _mm256_add_epi16(left, _mm256_mulhrs_epi16(difference, weights));
}

// Blocks k and k + 1, one per lane.
__m256i HorizontalTwoBlocks(const uint8_t* src, const ResizeColumns& columns, ptrdiff_t k) {
  const int32_t* w = columns.windows + 2 * k;
  __m256i a = LoadLanes(src + w[0], src + w[2]);
  __m256i b = LoadLanes(src + w[1], src + w[3]);
  __m256i pairs = _mm256_or_si256(_mm256_shuffle_epi8(a, Load32(columns.pairsA + 16 * k)),
                                  _mm256_shuffle_epi8(b, Load32(columns.pairsB + 16 * k)));
  return WeighPairs(pairs, Load32(columns.weights + 8 * k));
}

// Block k alone, in the low lane.
__m128i HorizontalBlock(const uint8_t* src, const ResizeColumns& columns, ptrdiff_t k) {
  __m128i a = Load16(src + columns.windows[2 * k]);
  __m128i b = Load16(src + columns.windows[2 * k + 1]);
  __m128i pairs = _mm_or_si128(_mm_shuffle_epi8(a, Load16(columns.pairsA + 16 * k)),
                               _mm_shuffle_epi8(b, Load16(columns.pairsB + 16 * k)));
  __m256i samples =
      WeighPairs(_mm256_castsi128_si256(pairs), _mm256_castsi128_si256(Load16(columns.weights + 8 * k)));
  return _mm256_castsi256_si128(samples);
}

void ResizeHorizontalRowAvx2(const uint8_t* src, const ResizeColumns& columns, int16_t* dst,
                             const uint8_t* upcoming) {
  // A local copy, which the stores cannot change, keeps the tables in registers.
  const ResizeColumns local = columns;
  ptrdiff_t k = 0;
  for (; k <= local.blockCount - 2; k += 2) {
    // Each step fetches the upcoming row's bytes at the same place.
    if (upcoming != nullptr) {
      _mm_prefetch(reinterpret_cast<const char*>(upcoming + local.windows[2 * k]), _MM_HINT_T0);
    }
    Store32(dst + 8 * k, HorizontalTwoBlocks(src, local, k));
  }
  if (k < local.blockCount) {
    Store16(dst + 8 * k, HorizontalBlock(src, local, k));
  }
  ResizeHorizontalSamples(src, columns, dst, 8 * columns.blockCount, 3 * columns.width);
}

// Sixteen samples x 128 blended from two rows with the bottom weight x 16.
__m256i Vertical16(const int16_t* top, const int16_t* bottom, __m256i weight) {
  const __m256i round = _mm256_set1_epi16(1 << (kResizeFractionBits - 1));
  __m256i t = Load32(top);
  __m256i v = _mm256_add_epi16(t, _mm256_mulhrs_epi16(_mm256_sub_epi16(Load32(bottom), t), weight));
  return _mm256_srli_epi16(_mm256_add_epi16(v, round), kResizeFractionBits);
}

// Thirty-two bytes of a vertical row.
__m256i Vertical32(const int16_t* top, const int16_t* bottom, __m256i weight) {
  __m256i bytes =
      _mm256_packus_epi16(Vertical16(top, bottom, weight), Vertical16(top + 16, bottom + 16, weight));
  // Lanes hold bytes 0..7, 16..23 | 8..15, 24..31: put the quarters in order.
  return _mm256_permute4x64_epi64(bytes, _MM_SHUFFLE(3, 1, 2, 0));
}

void ResizeVerticalRowAvx2(const int16_t* top, const int16_t* bottom, uint8_t* dst, int fy, int count,
                           bool stream) {
  if (count < 32) return ResizeVerticalThroughStack<32>(top, bottom, dst, fy, count, ResizeVerticalRowAvx2);
  const __m256i weight = _mm256_set1_epi16(static_cast<int16_t>(fy << kBlendShift));
  WriteRowOverlapped<__m256i>(dst, count, stream,
                              [&](int i) { return Vertical32(top + i, bottom + i, weight); });
}

}  // namespace
}  // namespace SIMD_ISA_NAMESPACE

void AddAvx2ResizeRows(Kernels& kernels) {
  using namespace SIMD_ISA_NAMESPACE;
  kernels.resizeHorizontalRow = ResizeHorizontalRowAvx2;
  kernels.resizeVerticalRow = ResizeVerticalRowAvx2;
}

}  // namespace tessaline
