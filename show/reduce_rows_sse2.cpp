// The reduction's SSE2 rows. Built with -msse2; called only on CPUs that run
// it. The column row writes out of place: its last block moves back to
// overlap the one before. The pixel row reads two taps a step, 8 samples from
// the first; the pixels whose last step would pass the row's end go to the
// reference row.
#define SIMD_ISA_SSE2
#include <cstring>

#include "reduce_rows.h"
#include "reduce_simd.h"
#include "simd/intrinsics.h"
#include "simd/tails.h"

namespace dravik::show {
namespace SIMD_ISA_NAMESPACE {
namespace {

using simd::SIMD_ISA_NAMESPACE::StepsOverlapped;

void ReduceColumnsSse2(const uint8_t* src, size_t step, const int16_t* weights, int taps, int count,
                       int16_t* out) {
  constexpr int kVector = 16;
  if (count < kVector) {
    ReduceColumnsC(src, step, weights, taps, count, out);
    return;
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi32(1 << (kReduceColumnShift - 1));
  StepsOverlapped<kVector>(count, [&](int x) {
    __m128i s0 = round, s1 = round, s2 = round, s3 = round;
    const uint8_t* p = src + x;
    // Bytes of two rows interleaved, widened to the pairs madd weighs.
    const auto add = [&](__m128i a, __m128i b, __m128i w) {
      const __m128i lo = _mm_unpacklo_epi8(a, b);
      const __m128i hi = _mm_unpackhi_epi8(a, b);
      s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w));
      s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w));
      s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w));
      s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), w));
    };
    int k = 0;
    for (; k + 1 < taps; k += 2, p += 2 * step) {
      add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + step)),
          _mm_set1_epi32(WeightPair(weights[k], weights[k + 1])));
    }
    if (k < taps) {
      add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero,
          _mm_set1_epi32(WeightPair(weights[k], 0)));
    }
    const __m128i lo =
        _mm_packs_epi32(_mm_srai_epi32(s0, kReduceColumnShift), _mm_srai_epi32(s1, kReduceColumnShift));
    const __m128i hi =
        _mm_packs_epi32(_mm_srai_epi32(s2, kReduceColumnShift), _mm_srai_epi32(s3, kReduceColumnShift));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 8), hi);
  });
}

void ReducePixelsSse2(const int16_t* row, int width, const ReduceTaps* taps, const int16_t* weights,
                      int count, uint8_t* out) {
  const __m128i round = _mm_set1_epi32(1 << (kReduceRowShift - 1));
  for (int j = 0; j < count; ++j, out += 3) {
    const ReduceTaps& t = taps[j];
    // The last step reads the 8 samples from the last even tap.
    if (t.first + t.count + 2 > width) {
      ReducePixelsC(row, width, &t, weights, 1, out);
      continue;
    }
    const int16_t* w = weights + t.offset;
    const int16_t* p = row + static_cast<size_t>(t.first) * 3;
    __m128i sums = round;
    int k = 0;
    // B G R B' G' R' .. into B B' G G' R R' .., weighed by the pair.
    for (; k + 1 < t.count; k += 2, p += 6) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i pairs = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 6));
      sums = _mm_add_epi32(sums, _mm_madd_epi16(pairs, _mm_set1_epi32(WeightPair(w[k], w[k + 1]))));
    }
    if (k < t.count) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      sums =
          _mm_add_epi32(sums, _mm_madd_epi16(_mm_unpacklo_epi16(v, v), _mm_set1_epi32(WeightPair(w[k], 0))));
    }
    StorePixel(sums, out);
  }
}

}  // namespace
}  // namespace SIMD_ISA_NAMESPACE

void AddReduceSse2Rows(ReduceRows& rows) {
  using namespace SIMD_ISA_NAMESPACE;
  rows.columns = ReduceColumnsSse2;
  rows.pixels = ReducePixelsSse2;
}

}  // namespace dravik::show
