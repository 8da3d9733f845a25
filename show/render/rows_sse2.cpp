// The SSE2 rows. Built with -msse2; called only on CPUs that run it.
// Vertical and horizontal rows write out of place: their last block moves
// back to overlap the one before. Blends may run in place: their remainder
// goes through a stack buffer (simd/tails.h).
#define SIMD_ISA_SSE2
#include <emmintrin.h>

#include <cstring>

#include "rows.h"
#include "simd/tails.h"

namespace dravik::show::render {
namespace SIMD_ISA_NAMESPACE {
namespace {

using simd::SIMD_ISA_NAMESPACE::StepsOfTwoThroughStack;
using simd::SIMD_ISA_NAMESPACE::StepsOverlapped;

constexpr int kVector = 16;

void VerticalRowSse2(const uint8_t* top, const uint8_t* bottom, int count, int fy, int16_t* out) {
  if (count < kVector) {
    VerticalRowC(top, bottom, count, fy, out);
    return;
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i wTop = _mm_set1_epi16(static_cast<int16_t>(kWeightOne - fy));
  const __m128i wBottom = _mm_set1_epi16(static_cast<int16_t>(fy));
  StepsOverlapped<kVector>(count, [&](int i) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i));
    const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), wTop),
                                     _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wBottom));
    const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), wTop),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wBottom));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), hi);
  });
}

// One output pixel: the two neighbours' samples in pairs, weighed.
inline __m128i HorizontalPixel(const int16_t* temp, int32_t column, uint32_t weight) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(temp + kLevelPixelBytes * column));
  const __m128i pairs = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
  const __m128i sum = _mm_madd_epi16(pairs, _mm_set1_epi32(static_cast<int>(weight)));
  constexpr int kShift = 2 * kWeightBits;
  return _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(1 << (kShift - 1))), kShift);
}

void HorizontalRowSse2(const int16_t* temp, const int32_t* column, const uint32_t* weight, int count,
                       uint8_t* out) {
  constexpr int kStep = 4;
  if (count < kStep) {
    HorizontalRowC(temp, column, weight, count, out);
    return;
  }
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  const __m128i lowDwords = _mm_set_epi32(0, -1, 0, -1);
  const __m128i lowQword = _mm_set_epi32(0, 0, -1, -1);
  StepsOverlapped<kStep>(count, [&](int i) {
    const __m128i p01 = _mm_packs_epi32(HorizontalPixel(temp, column[i], weight[i]),
                                        HorizontalPixel(temp, column[i + 1], weight[i + 1]));
    const __m128i p23 = _mm_packs_epi32(HorizontalPixel(temp, column[i + 2], weight[i + 2]),
                                        HorizontalPixel(temp, column[i + 3], weight[i + 3]));
    // Four pixels of B, G, R, 0 into twelve bytes.
    const __m128i bgr = _mm_and_si128(_mm_packus_epi16(p01, p23), colour);
    const __m128i pairs =
        _mm_or_si128(_mm_and_si128(bgr, lowDwords), _mm_slli_epi64(_mm_srli_epi64(bgr, 32), 24));
    const __m128i packed =
        _mm_or_si128(_mm_and_si128(pairs, lowQword), _mm_slli_si128(_mm_srli_si128(pairs, 8), 6));
    uint8_t* dst = out + 3 * i;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), packed);
    const int last = _mm_cvtsi128_si32(_mm_srli_si128(packed, 8));
    std::memcpy(dst + 8, &last, 4);
  });
}

void BlendBlockSse2(const uint8_t* a, const uint8_t* b, __m128i wA, __m128i wB, uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi16(kBlendOne / 2);
  const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), wA),
                                   _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), wB));
  const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), wA),
                                   _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), wB));
  const __m128i result = _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(lo, round), kBlendBits),
                                          _mm_srli_epi16(_mm_add_epi16(hi, round), kBlendBits));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), result);
}

void BlendRowSse2(const uint8_t* a, const uint8_t* b, size_t count, int w, uint8_t* out) {
  const __m128i wA = _mm_set1_epi16(static_cast<int16_t>(kBlendOne - w));
  const __m128i wB = _mm_set1_epi16(static_cast<int16_t>(w));
  StepsOfTwoThroughStack<kVector>(a, b, out, count, [&](const uint8_t* x, const uint8_t* y, uint8_t* to) {
    BlendBlockSse2(x, y, wA, wB, to);
  });
}

}  // namespace
}  // namespace SIMD_ISA_NAMESPACE

void AddSse2Rows(Rows& rows) {
  using namespace SIMD_ISA_NAMESPACE;
  rows.vertical = VerticalRowSse2;
  rows.horizontal = HorizontalRowSse2;
  rows.blend = BlendRowSse2;
}

}  // namespace dravik::show::render
