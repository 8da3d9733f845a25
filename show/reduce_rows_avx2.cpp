// The reduction's AVX2 rows. Built with -mavx2; called only on CPUs that run
// it. The column row writes out of place: its last block moves back to
// overlap the one before. The pixel row reads four taps a step (two in each
// half), then two, each 8 samples from its first; the pixels whose last step
// would pass the row's end go to the reference row.
#define SIMD_ISA_AVX2
#include <cstring>

#include "reduce_rows.h"
#include "reduce_simd.h"
#include "simd/intrinsics.h"
#include "simd/tails.h"

namespace dravik::show {
namespace SIMD_ISA_NAMESPACE {
namespace {

using simd::SIMD_ISA_NAMESPACE::StepsOverlapped;

void ReduceColumnsAvx2(const uint8_t* src, size_t step, const int16_t* weights, int taps, int count,
                       int16_t* out) {
  constexpr int kVector = 32;
  if (count < kVector) {
    ReduceColumnsC(src, step, weights, taps, count, out);
    return;
  }
  const __m256i zero = _mm256_setzero_si256();
  const __m256i round = _mm256_set1_epi32(1 << (kReduceColumnShift - 1));
  StepsOverlapped<kVector>(count, [&](int x) {
    // In each half: s0 columns 0-3, s1 4-7, s2 8-11, s3 12-15.
    __m256i s0 = round, s1 = round, s2 = round, s3 = round;
    const uint8_t* p = src + x;
    const auto add = [&](__m256i a, __m256i b, __m256i w) {
      const __m256i lo = _mm256_unpacklo_epi8(a, b);
      const __m256i hi = _mm256_unpackhi_epi8(a, b);
      s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), w));
      s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), w));
      s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), w));
      s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), w));
    };
    int k = 0;
    for (; k + 1 < taps; k += 2, p += 2 * step) {
      add(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + step)),
          _mm256_set1_epi32(WeightPair(weights[k], weights[k + 1])));
    }
    if (k < taps) {
      add(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), zero,
          _mm256_set1_epi32(WeightPair(weights[k], 0)));
    }
    // Packs stay in their halves: columns 0-7 and 16-23, then 8-15 and 24-31.
    const __m256i a = _mm256_packs_epi32(_mm256_srai_epi32(s0, kReduceColumnShift),
                                         _mm256_srai_epi32(s1, kReduceColumnShift));
    const __m256i b = _mm256_packs_epi32(_mm256_srai_epi32(s2, kReduceColumnShift),
                                         _mm256_srai_epi32(s3, kReduceColumnShift));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_permute2x128_si256(a, b, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + 16), _mm256_permute2x128_si256(a, b, 0x31));
  });
}

void ReducePixelsAvx2(const int16_t* row, int width, const ReduceTaps* taps, const int16_t* weights,
                      int count, uint8_t* out) {
  const __m128i round = _mm_set1_epi32(1 << (kReduceRowShift - 1));
  // Samples 0 3 1 4 2 5 of each half: B B' G G' R R', then two the weights
  // zero.
  const __m256i pairs = _mm256_setr_epi8(0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11, 0, 1, 0, 1,  //
                                         0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11, 0, 1, 0, 1);
  const __m256i halves = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  for (int j = 0; j < count; ++j, out += 3) {
    const ReduceTaps& t = taps[j];
    if (t.first + t.count + 2 > width) {
      ReducePixelsC(row, width, &t, weights, 1, out);
      continue;
    }
    const int16_t* w = weights + t.offset;
    const int16_t* p = row + static_cast<size_t>(t.first) * 3;
    __m256i wide = _mm256_setzero_si256();
    int k = 0;
    for (; k + 3 < t.count; k += 4, p += 12) {
      const __m256i v = _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 6)), 1);
      const __m256i four = _mm256_permutevar8x32_epi32(
          _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + k))), halves);
      wide = _mm256_add_epi32(wide, _mm256_madd_epi16(_mm256_shuffle_epi8(v, pairs), four));
    }
    __m128i sums =
        _mm_add_epi32(round, _mm_add_epi32(_mm256_castsi256_si128(wide), _mm256_extracti128_si256(wide, 1)));
    const __m128i pair = _mm256_castsi256_si128(pairs);
    for (; k < t.count; k += 2, p += 6) {
      const int16_t second = k + 1 < t.count ? w[k + 1] : 0;
      const __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), pair);
      sums = _mm_add_epi32(sums, _mm_madd_epi16(v, _mm_set1_epi32(WeightPair(w[k], second))));
    }
    StorePixel(sums, out);
  }
}

}  // namespace
}  // namespace SIMD_ISA_NAMESPACE

void AddReduceAvx2Rows(ReduceRows& rows) {
  using namespace SIMD_ISA_NAMESPACE;
  rows.columns = ReduceColumnsAvx2;
  rows.pixels = ReducePixelsAvx2;
}

}  // namespace dravik::show
