// SSE2 resize rows: pixel pairs through pmaddwd across, pmaddwd blends down.
// Tails: horizontal, the pixels whose 8-byte loads would leave the row go
// through the reference samples; vertical overlap (simd/tails.h).
#define SIMD_ISA_SSE2
#include "resize_samples.h"
#include "simd_helpers.h"
#include "simd_rows.h"

namespace tessaline {
namespace SIMD_ISA_NAMESPACE {
namespace {

constexpr int kBlendOne = 1 << kResizeBlendBits;

// Three samples x 128 (and one more in lane 3) of each of two pixels, from
// their left pixels' 8 bytes at the bottom and the top of `pixels`.
__m128i HorizontalPair(__m128i pixels, __m128i taps) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi32(1 << (kResizeHorizontalShift - 1));
  // Each right pixel moved under its left one, then byte pairs L0 R0 L1 R1 L2 R2.
  __m128i right = _mm_srli_epi64(pixels, 24);
  __m128i pairsA = _mm_unpacklo_epi8(_mm_unpacklo_epi8(pixels, right), zero);
  __m128i pairsB = _mm_unpacklo_epi8(_mm_unpackhi_epi8(pixels, right), zero);
  // The left and right weights of each tap, in every 32-bit lane.
  __m128i weightsA = _mm_shuffle_epi32(taps, 0x55);
  __m128i weightsB = _mm_shuffle_epi32(taps, 0xFF);
  __m128i sumA =
      _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairsA, weightsA), round), kResizeHorizontalShift);
  __m128i sumB =
      _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairsB, weightsB), round), kResizeHorizontalShift);
  return _mm_packs_epi32(sumA, sumB);
}

void ResizeHorizontalRowSse2(const uint8_t* src, const ResizeColumns& columns, int16_t* dst,
                             const uint8_t* upcoming) {
  static_assert(sizeof(ResizeTap) == 8, "two taps fill 16 bytes");
  const int samples = 3 * columns.width;
  const int lastLoad = columns.sourceBytes - 8;
  const ResizeTap* const taps = columns.taps;
  int x = 0;
  // Two pixels a step while both 8-byte loads stay in the row and the two
  // 4-sample stores in the destination; each store's fourth sample is junk
  // that the next store covers.
  for (; 3 * x <= samples - 8; x += 2) {
    if (taps[x + 1].offset > lastLoad) break;
    // Every fourth step fetches the upcoming row's bytes at the same place.
    if (upcoming != nullptr && (x & 7) == 0) {
      _mm_prefetch(reinterpret_cast<const char*>(upcoming + taps[x].offset), _MM_HINT_T0);
    }
    __m128i pixels =
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + taps[x].offset)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + taps[x + 1].offset)));
    __m128i out = HorizontalPair(pixels, Load16(taps + x));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 3 * x), out);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 3 * x + 3), _mm_unpackhi_epi64(out, out));
  }
  ResizeHorizontalSamples(src, columns, dst, 3 * x, samples);
}

// Eight bytes x 128 blended from two rows with weights (kBlendOne - w, w).
__m128i Blend8(const int16_t* top, const int16_t* bottom, __m128i weights) {
  const __m128i round = _mm_set1_epi32(kBlendOne / 2);
  __m128i t = Load16(top);
  __m128i b = Load16(bottom);
  __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(t, b), weights);
  __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(t, b), weights);
  lo = _mm_srai_epi32(_mm_add_epi32(lo, round), kResizeBlendBits);
  hi = _mm_srai_epi32(_mm_add_epi32(hi, round), kResizeBlendBits);
  return _mm_packs_epi32(lo, hi);
}

__m128i ToBytes(__m128i blend) {
  const __m128i round = _mm_set1_epi16(1 << (kResizeFractionBits - 1));
  return _mm_srli_epi16(_mm_add_epi16(blend, round), kResizeFractionBits);
}

// Sixteen bytes of a vertical row from sample i on.
__m128i Vertical16(const int16_t* top, const int16_t* bottom, int w, __m128i weights, int i) {
  if (w == 0) {
    return _mm_packus_epi16(ToBytes(Load16(top + i)), ToBytes(Load16(top + i + 8)));
  }
  return _mm_packus_epi16(ToBytes(Blend8(top + i, bottom + i, weights)),
                          ToBytes(Blend8(top + i + 8, bottom + i + 8, weights)));
}

void ResizeVerticalRowSse2(const int16_t* top, const int16_t* bottom, uint8_t* dst, int fy, int count,
                           bool stream) {
  if (count < 16) return ResizeVerticalThroughStack<16>(top, bottom, dst, fy, count, ResizeVerticalRowSse2);
  const int w = fy << (kResizeBlendBits - kResizeWeightBits);
  const __m128i weights = _mm_set1_epi32((kBlendOne - w) | (w << 16));
  WriteRowOverlapped<__m128i>(dst, count, stream,
                              [&](int i) { return Vertical16(top, bottom, w, weights, i); });
}

}  // namespace
}  // namespace SIMD_ISA_NAMESPACE

void AddSse2ResizeRows(Kernels& kernels) {
  using namespace SIMD_ISA_NAMESPACE;
  kernels.resizeHorizontalRow = ResizeHorizontalRowSse2;
  kernels.resizeVerticalRow = ResizeVerticalRowSse2;
}

}  // namespace tessaline
