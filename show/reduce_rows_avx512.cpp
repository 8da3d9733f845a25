// The reduction's AVX-512 rows (F, BW, VL). Built with their flags; called
// only on CPUs that run them. Both rows end under a mask: the last step loads
// and stores only what remains, so short rows and the pixels at the row's
// end need no other path.
#define SIMD_ISA_AVX512
#include <cstring>

#include "reduce_rows.h"
#include "reduce_simd.h"
#include "simd/intrinsics.h"
#include "simd/tails.h"

namespace dravik::show {
namespace SIMD_ISA_NAMESPACE {
namespace {

using simd::SIMD_ISA_NAMESPACE::StepsMasked;

// The low n bits.
inline __mmask64 Low64(int n) {
  return n >= 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1;
}
inline __mmask32 Low32(int n) {
  return n <= 0 ? 0 : n >= 32 ? ~__mmask32{0} : (__mmask32{1} << n) - 1;
}

void ReduceColumnsAvx512(const uint8_t* src, size_t step, const int16_t* weights, int taps, int count,
                         int16_t* out) {
  constexpr int kVector = 64;
  const __m512i zero = _mm512_setzero_si512();
  const __m512i round = _mm512_set1_epi32(1 << (kReduceColumnShift - 1));
  // From the packs' order (columns 0-7 16-23 32-39 48-55, and 8-15 ...) back
  // into the columns' own.
  const __m512i first = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11);
  const __m512i second = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
  StepsMasked<kVector>(count, [&](int x, int n) {
    const __mmask64 m = Low64(n);
    // In each quarter: s0 columns 0-3, s1 4-7, s2 8-11, s3 12-15.
    __m512i s0 = round, s1 = round, s2 = round, s3 = round;
    const uint8_t* p = src + x;
    const auto add = [&](__m512i a, __m512i b, __m512i w) {
      const __m512i lo = _mm512_unpacklo_epi8(a, b);
      const __m512i hi = _mm512_unpackhi_epi8(a, b);
      s0 = _mm512_add_epi32(s0, _mm512_madd_epi16(_mm512_unpacklo_epi8(lo, zero), w));
      s1 = _mm512_add_epi32(s1, _mm512_madd_epi16(_mm512_unpackhi_epi8(lo, zero), w));
      s2 = _mm512_add_epi32(s2, _mm512_madd_epi16(_mm512_unpacklo_epi8(hi, zero), w));
      s3 = _mm512_add_epi32(s3, _mm512_madd_epi16(_mm512_unpackhi_epi8(hi, zero), w));
    };
    int k = 0;
    for (; k + 1 < taps; k += 2, p += 2 * step) {
      add(_mm512_maskz_loadu_epi8(m, p), _mm512_maskz_loadu_epi8(m, p + step),
          _mm512_set1_epi32(WeightPair(weights[k], weights[k + 1])));
    }
    if (k < taps) {
      add(_mm512_maskz_loadu_epi8(m, p), zero, _mm512_set1_epi32(WeightPair(weights[k], 0)));
    }
    const __m512i a = _mm512_packs_epi32(_mm512_srai_epi32(s0, kReduceColumnShift),
                                         _mm512_srai_epi32(s1, kReduceColumnShift));
    const __m512i b = _mm512_packs_epi32(_mm512_srai_epi32(s2, kReduceColumnShift),
                                         _mm512_srai_epi32(s3, kReduceColumnShift));
    _mm512_mask_storeu_epi16(out + x, Low32(n), _mm512_permutex2var_epi64(a, first, b));
    _mm512_mask_storeu_epi16(out + x + 32, Low32(n - 32), _mm512_permutex2var_epi64(a, second, b));
  });
}

void ReducePixelsAvx512(const int16_t* row, int width, const ReduceTaps* taps, const int16_t* weights,
                        int count, uint8_t* out) {
  constexpr int kTaps = 8;
  // Quarter q weighs taps 2q and 2q + 1: samples B B' G G' R R' of them, then
  // two the weights zero.
  const __m512i gather = _mm512_setr_epi32(0 | 3 << 16, 1 | 4 << 16, 2 | 5 << 16, 0,         //
                                           6 | 9 << 16, 7 | 10 << 16, 8 | 11 << 16, 6,       //
                                           12 | 15 << 16, 13 | 16 << 16, 14 | 17 << 16, 12,  //
                                           18 | 21 << 16, 19 | 22 << 16, 20 | 23 << 16, 18);
  const __m512i pairs = _mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
  const __m128i round = _mm_set1_epi32(1 << (kReduceRowShift - 1));
  for (int j = 0; j < count; ++j, out += 3) {
    const ReduceTaps& t = taps[j];
    const int16_t* w = weights + t.offset;
    const int16_t* p = row + static_cast<size_t>(t.first) * 3;
    __m512i wide = _mm512_setzero_si512();
    int k = 0;
    // Whole steps load 32 samples, 8 past the taps': unmasked while those
    // lie in the row.
    if (t.first + t.count + 3 <= width) {
      for (; k + kTaps <= t.count; k += kTaps, p += 3 * kTaps) {
        const __m512i v = _mm512_loadu_si512(p);
        const __m128i w8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + k));
        wide = _mm512_add_epi32(
            wide, _mm512_madd_epi16(_mm512_permutexvar_epi16(gather, v),
                                    _mm512_permutexvar_epi32(pairs, _mm512_zextsi128_si512(w8))));
      }
    }
    for (; k < t.count; k += kTaps, p += 3 * kTaps) {
      const int n = t.count - k < kTaps ? t.count - k : kTaps;
      const __m512i v = _mm512_maskz_loadu_epi16(Low32(3 * n), p);
      const __m128i w8 = _mm_maskz_loadu_epi16(static_cast<__mmask8>((1u << n) - 1), w + k);
      wide = _mm512_add_epi32(wide,
                              _mm512_madd_epi16(_mm512_permutexvar_epi16(gather, v),
                                                _mm512_permutexvar_epi32(pairs, _mm512_zextsi128_si512(w8))));
    }
    const __m256i half = _mm256_add_epi32(_mm512_castsi512_si256(wide), _mm512_extracti64x4_epi64(wide, 1));
    const __m128i sums =
        _mm_add_epi32(round, _mm_add_epi32(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1)));
    StorePixel(sums, out);
  }
}

}  // namespace
}  // namespace SIMD_ISA_NAMESPACE

void AddReduceAvx512Rows(ReduceRows& rows) {
  using namespace SIMD_ISA_NAMESPACE;
  rows.columns = ReduceColumnsAvx512;
  rows.pixels = ReducePixelsAvx512;
}

}  // namespace dravik::show
