// The SSE2 rows. Built with -msse2; called only on CPUs that run it.
// Vertical and horizontal rows write out of place: their last block moves
// back to overlap the one before. Blends, masked ones too, may run in
// place: their remainder goes through a stack buffer (simd/tails.h), as does
// the text cover's, which changes its pixels in place.
#define SIMD_ISA_SSE2
#include <cstring>

#include "rows.h"
#include "simd/intrinsics.h"
#include "simd/tails.h"

namespace dravik::show::render {
namespace SIMD_ISA_NAMESPACE {
namespace {

using simd::SIMD_ISA_NAMESPACE::PixelStepsInPlaceThroughStack;
using simd::SIMD_ISA_NAMESPACE::PixelStepsThroughStack;
using simd::SIMD_ISA_NAMESPACE::StepsOfTwoThroughStack;
using simd::SIMD_ISA_NAMESPACE::StepsOverlapped;

// Scales, blends and lays text over rows of pixels with 128-bit integer arithmetic. Bytes are
// widened to 16 bits by unpacking with zero, weighed, rounded and packed back; the vertical row
// instead leaves its 16-bit sums whole for the horizontal row to finish. The masked blend and the
// text cover both work out eight pixel weights, spread them over 24 bytes with SpreadWeightsSse2
// and mix with WeighedSse2. AddSse2Rows fills a Rows table with all of them.
constexpr int kVector = 16;

void VerticalRowSse2(const uint8_t* top, const uint8_t* bottom, int count, int fy, int16_t* out) {
  // The moved-back last block needs at least one whole block in the row, so shorter rows take the
  // plain loop.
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
    // Keeping the low 16 bits of the products gives the same sums as VerticalRowC stores. fy must
    // lie in 0 to kWeightOne, which only the C version asserts.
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
  // Reads eight samples, the pixel at column and the one after it, so both must lie within temp.
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(temp + kLevelPixelBytes * column));
  // Puts the left and right sample of a channel side by side. The weight's low half then meets the
  // left sample and its high half the right one.
  const __m128i pairs = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
  const __m128i sum = _mm_madd_epi16(pairs, _mm_set1_epi32(static_cast<int>(weight)));
  constexpr int kShift = 2 * kWeightBits;
  // The shift removes the weight bits of both scaling passes, after adding half for rounding.
  return _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(1 << (kShift - 1))), kShift);
}

void HorizontalRowSse2(const int16_t* temp, const int32_t* column, const uint32_t* weight, int count,
                       uint8_t* out) {
  constexpr int kStep = 4;
  if (count < kStep) {
    HorizontalRowC(temp, column, weight, count, out);
    return;
  }
  // Clears the fourth byte of a pixel, which the ORs below would otherwise mix into the blue of
  // the next pixel.
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  // These masks stand in for a byte shuffle, which SSE2 does not have.
  const __m128i lowDwords = _mm_set_epi32(0, -1, 0, -1);
  const __m128i lowQword = _mm_set_epi32(0, 0, -1, -1);
  StepsOverlapped<kStep>(count, [&](int i) {
    const __m128i p01 = _mm_packs_epi32(HorizontalPixel(temp, column[i], weight[i]),
                                        HorizontalPixel(temp, column[i + 1], weight[i + 1]));
    const __m128i p23 = _mm_packs_epi32(HorizontalPixel(temp, column[i + 2], weight[i + 2]),
                                        HorizontalPixel(temp, column[i + 3], weight[i + 3]));
    // Four pixels of B, G, R, 0 into twelve bytes.
    const __m128i bgr = _mm_and_si128(_mm_packus_epi16(p01, p23), colour);
    // In each 64-bit half the second pixel moves down from bit 32 to bit 24, next to the first:
    // six colour bytes, then two zeros.
    const __m128i pairs =
        _mm_or_si128(_mm_and_si128(bgr, lowDwords), _mm_slli_epi64(_mm_srli_epi64(bgr, 32), 24));
    // The upper half's six bytes move down to bytes 6 to 11, so the four pixels fill twelve bytes
    // without a gap.
    const __m128i packed =
        _mm_or_si128(_mm_and_si128(pairs, lowQword), _mm_slli_si128(_mm_srli_si128(pairs, 8), 6));
    uint8_t* dst = out + 3 * i;
    // Eight bytes and then four write exactly twelve. A full 16-byte store would run four bytes
    // past the end at the last block.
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
  // With weights that add up to 256 the rounded sum is at most 65408. It must be treated as
  // unsigned 16-bit, so the shift that follows is logical.
  const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), wA),
                                   _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), wB));
  const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), wA),
                                   _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), wB));
  // After the shift the words are at most 255, so the pack never has to saturate. There is a
  // single lane, so lo and hi come out in order.
  const __m128i result = _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(lo, round), kBlendBits),
                                          _mm_srli_epi16(_mm_add_epi16(hi, round), kBlendBits));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), result);
}

void BlendRowSse2(const uint8_t* a, const uint8_t* b, size_t count, int w, uint8_t* out) {
  // w runs from 0 to kBlendOne; both ends fit a signed word, and they return a or b unchanged.
  const __m128i wA = _mm_set1_epi16(static_cast<int16_t>(kBlendOne - w));
  const __m128i wB = _mm_set1_epi16(static_cast<int16_t>(w));
  StepsOfTwoThroughStack<kVector>(a, b, out, count, [&](const uint8_t* x, const uint8_t* y, uint8_t* to) {
    BlendBlockSse2(x, y, wA, wB, to);
  });
}

// The weights of 8 pixels of one block, 0 to 256 (MaskWeight).
inline __m128i MaskWeightsSse2(const uint16_t* t, const MaskBlock& block, int position, bool smooth) {
  // Before the position passes the block's lag, shifted is 0 and the whole block keeps weight 0.
  const int shifted = position > block.lag ? position - block.lag : 0;
  const __m128i p = _mm_set1_epi16(static_cast<int16_t>(shifted));
  const __m128i band = _mm_set1_epi16(static_cast<int16_t>(block.band));
  // The saturating subtraction stops at 0 for pixels the position has not reached. The casts to
  // int16_t only carry bits; positions above 32767 are still read as unsigned.
  const __m128i d = _mm_subs_epu16(p, _mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
  // This is min(d, band) without an unsigned 16-bit minimum, which SSE2 lacks.
  const __m128i clamped = _mm_sub_epi16(d, _mm_subs_epu16(d, band));
  // The high half of the product is the progress through the band, scaled as in MaskWeight.
  const __m128i x = _mm_mulhi_epu16(_mm_sll_epi16(clamped, _mm_cvtsi32_si128(block.shift)),
                                    _mm_set1_epi16(static_cast<int16_t>(block.multiplier)));
  // Rounds the straight ramp to a weight: x = 16384 gives (16384 + 64) >> 7 = 128.
  if (!smooth) return _mm_srli_epi16(_mm_add_epi16(x, _mm_set1_epi16(64)), 7);
  const __m128i x2 = _mm_mulhi_epu16(x, x);
  // The smooth ramp meets the straight one halfway: x = 16384 gives x2 = 4096, s4 = 2048 and a
  // weight of 128.
  const __m128i s4 = _mm_mulhi_epu16(x2, _mm_sub_epi16(_mm_set1_epi16(static_cast<int16_t>(49152)), x));
  return _mm_srli_epi16(_mm_add_epi16(s4, _mm_set1_epi16(8)), 4);
}

// Eight pixel weights spread over the 24 bytes of their pixels.
inline void SpreadWeightsSse2(__m128i w, __m128i spread[3]) {
  // Pixels 0 0 0 1 1 1 2 2, one weight for each of three channels.
  spread[0] = _mm_unpacklo_epi64(_mm_shufflelo_epi16(w, _MM_SHUFFLE(1, 0, 0, 0)),
                                 _mm_shufflelo_epi16(w, _MM_SHUFFLE(2, 2, 1, 1)));
  // Pixels 2 3 3 3 4 4 4 5. move_sd takes its low half from the second shuffle and its high half
  // from the first, and serves only to join them.
  spread[1] =
      _mm_castpd_si128(_mm_move_sd(_mm_castsi128_pd(_mm_shufflehi_epi16(w, _MM_SHUFFLE(1, 0, 0, 0))),
                                   _mm_castsi128_pd(_mm_shufflelo_epi16(w, _MM_SHUFFLE(3, 3, 3, 2)))));
  // Pixels 5 5 6 6 6 7 7 7.
  spread[2] = _mm_unpackhi_epi64(_mm_shufflehi_epi16(w, _MM_SHUFFLE(2, 2, 1, 1)),
                                 _mm_shufflehi_epi16(w, _MM_SHUFFLE(3, 3, 3, 2)));
}

// (a (256 - w) + b w + 128) >> 8 on 8 bytes widened to 16 bits.
inline __m128i WeighedSse2(__m128i a, __m128i b, __m128i w) {
  const __m128i sum =
      _mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(_mm_set1_epi16(kBlendOne), w)), _mm_mullo_epi16(b, w));
  return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(kBlendOne / 2)), kBlendBits);
}

void MaskedBlendRowSse2(const uint8_t* a, const uint8_t* b, const uint16_t* t, const MaskBlock* blocks,
                        int count, int position, bool smooth, uint8_t* out) {
  constexpr int kPixels = 8;
  const __m128i zero = _mm_setzero_si128();
  PixelStepsThroughStack<kPixels, 3>(
      a, b, t, out, count, [&](int x, const uint8_t* pa, const uint8_t* pb, const uint16_t* pt, uint8_t* to) {
        __m128i w[3];
        // A step is eight pixels and takes its settings from one block, so kMaskBlock must be a
        // multiple of eight.
        SpreadWeightsSse2(MaskWeightsSse2(pt, blocks[x / kMaskBlock], position, smooth), w);
        const __m128i a16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa));
        const __m128i b16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb));
        // The last eight of the 24 bytes are loaded and stored as a half vector, so nothing past
        // the step is touched.
        const __m128i a8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pa + 16));
        const __m128i b8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pb + 16));
        const __m128i r0 = WeighedSse2(_mm_unpacklo_epi8(a16, zero), _mm_unpacklo_epi8(b16, zero), w[0]);
        const __m128i r1 = WeighedSse2(_mm_unpackhi_epi8(a16, zero), _mm_unpackhi_epi8(b16, zero), w[1]);
        const __m128i r2 = WeighedSse2(_mm_unpacklo_epi8(a8, zero), _mm_unpacklo_epi8(b8, zero), w[2]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(r0, r1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + 16), _mm_packus_epi16(r2, r2));
      });
}

// Text laid over 8 pixels at a time: the weights of their coverage spread
// over the 24 bytes, the colour repeated the same way.
void CoverRowSse2(uint8_t* bgr, const uint8_t* coverage, int count, const uint8_t* colour, int opacity) {
  constexpr int kPixels = 8;
  const __m128i zero = _mm_setzero_si128();
  const __m128i scale = _mm_set1_epi16(static_cast<int16_t>(opacity));
  const int16_t b = colour[0], g = colour[1], r = colour[2];
  // Three pixels do not fill eight words evenly, so the colour starts at blue, then red, then
  // green in the three vectors, in step with the spread weights.
  const __m128i colours[3] = {_mm_setr_epi16(b, g, r, b, g, r, b, g), _mm_setr_epi16(r, b, g, r, b, g, r, b),
                              _mm_setr_epi16(g, r, b, g, r, b, g, r)};
  // Steps may not overlap here: a pixel covered twice would get the colour twice.
  PixelStepsInPlaceThroughStack<kPixels, 3>(bgr, coverage, count, [&](uint8_t* p, const uint8_t* c) {
    const __m128i covered = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c)), zero);
    // At most 255 * 255 = 65025. Adding 254 and 128 below gives 65407, so the division by 255
    // stays within unsigned 16 bits.
    const __m128i product = _mm_mullo_epi16(covered, scale);
    const __m128i w = _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(product, _mm_srli_epi16(product, 8)), _mm_set1_epi16(kBlendOne / 2)),
        kBlendBits);
    __m128i v[3];
    // Turns 0 to 255 into 0 to 256 as CoverRowC does, so that full coverage leaves nothing of the
    // old pixel.
    SpreadWeightsSse2(_mm_add_epi16(w, _mm_srli_epi16(w, 7)), v);
    const __m128i p16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i p8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i r0 = WeighedSse2(_mm_unpacklo_epi8(p16, zero), colours[0], v[0]);
    const __m128i r1 = WeighedSse2(_mm_unpackhi_epi8(p16, zero), colours[1], v[1]);
    const __m128i r2 = WeighedSse2(_mm_unpacklo_epi8(p8, zero), colours[2], v[2]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(r0, r1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm_packus_epi16(r2, r2));
  });
}

}  // namespace
}  // namespace SIMD_ISA_NAMESPACE

// Sets all five entries, the text cover among them, replacing whatever they held.
void AddSse2Rows(Rows& rows) {
  using namespace SIMD_ISA_NAMESPACE;
  rows.vertical = VerticalRowSse2;
  rows.horizontal = HorizontalRowSse2;
  rows.blend = BlendRowSse2;
  rows.maskedBlend = MaskedBlendRowSse2;
  rows.cover = CoverRowSse2;
}

}  // namespace dravik::show::render
