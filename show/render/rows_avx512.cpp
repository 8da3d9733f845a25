// The AVX-512 rows (F, BW, VL). Built with the AVX-512 flags; called only on
// CPUs that run them. Vertical and horizontal rows write out of place: their
// last block moves back to overlap the one before. The blend may run in
// place: its remainder goes through a stack buffer (simd/tails.h).
#define SIMD_ISA_AVX512
#include "rows.h"
#include "simd/intrinsics.h"
#include "simd/tails.h"

namespace dravik::show::render {
namespace SIMD_ISA_NAMESPACE {
namespace {

using simd::SIMD_ISA_NAMESPACE::StepsOfTwoThroughStack;
using simd::SIMD_ISA_NAMESPACE::StepsOverlapped;

__m512i Widened(const uint8_t* p) {
  return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

void VerticalRowAvx512(const uint8_t* top, const uint8_t* bottom, int count, int fy, int16_t* out) {
  constexpr int kBlock = 32;  // bytes in, 32 samples out
  if (count < kBlock) {
    VerticalRowC(top, bottom, count, fy, out);
    return;
  }
  const __m512i wTop = _mm512_set1_epi16(static_cast<int16_t>(kWeightOne - fy));
  const __m512i wBottom = _mm512_set1_epi16(static_cast<int16_t>(fy));
  StepsOverlapped<kBlock>(count, [&](int i) {
    _mm512_storeu_si512(out + i, _mm512_add_epi16(_mm512_mullo_epi16(Widened(top + i), wTop),
                                                  _mm512_mullo_epi16(Widened(bottom + i), wBottom)));
  });
}

// Output pixels j, j + 4, j + 8 and j + 12 of a block of 16, one a lane:
// each lane's left and right pixel in channel pairs, weighed by madd.
template <int j>
__m512i HorizontalQuad(const int16_t* temp, const int32_t* column, __m512i weights) {
  const auto pixels = [&](int i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(temp + kLevelPixelBytes * column[i]));
  };
  const __m256i low = _mm256_inserti128_si256(_mm256_castsi128_si256(pixels(j)), pixels(j + 4), 1);
  const __m256i high = _mm256_inserti128_si256(_mm256_castsi128_si256(pixels(j + 8)), pixels(j + 12), 1);
  const __m512i v = _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
  // Left and right sample of each channel side by side.
  const __m512i pairs = _mm512_shuffle_epi8(
      v, _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15)));
  // Lane L of weights holds those of pixels 4 L to 4 L + 3: pixel j + 4 L's
  // is its dword j.
  const __m512i w = _mm512_shuffle_epi32(weights, static_cast<_MM_PERM_ENUM>(0x55 * j));
  constexpr int kShift = 2 * kWeightBits;
  const __m512i sum = _mm512_madd_epi16(pairs, w);
  return _mm512_srai_epi32(_mm512_add_epi32(sum, _mm512_set1_epi32(1 << (kShift - 1))), kShift);
}

void HorizontalRowAvx512(const int16_t* temp, const int32_t* column, const uint32_t* weight, int count,
                         uint8_t* out) {
  constexpr int kStep = 16;
  if (count < kStep) {
    HorizontalRowC(temp, column, weight, count, out);
    return;
  }
  // Each lane's four pixels of B, G, R, 0 into its first twelve bytes, then
  // the lanes' twelve side by side: 48 bytes.
  const __m512i squeeze =
      _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
  const __m512i join = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 15, 15, 15);
  StepsOverlapped<kStep>(count, [&](int i) {
    const __m512i weights = _mm512_loadu_si512(weight + i);
    const int32_t* c = column + i;
    const __m512i p01 =
        _mm512_packs_epi32(HorizontalQuad<0>(temp, c, weights), HorizontalQuad<1>(temp, c, weights));
    const __m512i p23 =
        _mm512_packs_epi32(HorizontalQuad<2>(temp, c, weights), HorizontalQuad<3>(temp, c, weights));
    const __m512i bgr =
        _mm512_permutexvar_epi32(join, _mm512_shuffle_epi8(_mm512_packus_epi16(p01, p23), squeeze));
    // Two plain stores: a masked one is slow on some CPUs.
    uint8_t* dst = out + 3 * i;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm512_castsi512_si256(bgr));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 32), _mm512_extracti32x4_epi32(bgr, 2));
  });
}

void BlendRowAvx512(const uint8_t* a, const uint8_t* b, size_t count, int w, uint8_t* out) {
  constexpr int kVector = 64;
  const __m512i wA = _mm512_set1_epi16(static_cast<int16_t>(kBlendOne - w));
  const __m512i wB = _mm512_set1_epi16(static_cast<int16_t>(w));
  const __m512i round = _mm512_set1_epi16(kBlendOne / 2);
  StepsOfTwoThroughStack<kVector>(a, b, out, count, [&](const uint8_t* x, const uint8_t* y, uint8_t* to) {
    const auto half = [&](int o) {
      const __m512i sum =
          _mm512_add_epi16(_mm512_mullo_epi16(Widened(x + o), wA), _mm512_mullo_epi16(Widened(y + o), wB));
      return _mm512_srli_epi16(_mm512_add_epi16(sum, round), kBlendBits);
    };
    // The pack interleaves the halves' 128-bit lanes; the permute puts them back.
    const __m512i packed = _mm512_packus_epi16(half(0), half(32));
    _mm512_storeu_si512(to, _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), packed));
  });
}

}  // namespace
}  // namespace SIMD_ISA_NAMESPACE

void AddAvx512Rows(Rows& rows) {
  using namespace SIMD_ISA_NAMESPACE;
  rows.vertical = VerticalRowAvx512;
  rows.horizontal = HorizontalRowAvx512;
  rows.blend = BlendRowAvx512;
}

}  // namespace dravik::show::render
