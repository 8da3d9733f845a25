// The AVX2 rows. Built with -mavx2; called only on CPUs that run it.
// Vertical and horizontal rows write out of place: their last block moves
// back to overlap the one before. Blends, masked ones too, may run in
// place: their remainder goes through a stack buffer (simd/tails.h).
#define SIMD_ISA_AVX2
#include <cstring>

#include "rows.h"
#include "simd/intrinsics.h"
#include "simd/tails.h"

namespace dravik::show::render {
namespace SIMD_ISA_NAMESPACE {
namespace {

using simd::SIMD_ISA_NAMESPACE::PixelStepsThroughStack;
using simd::SIMD_ISA_NAMESPACE::StepsOfTwoThroughStack;
using simd::SIMD_ISA_NAMESPACE::StepsOverlapped;

// Scales and blends rows of pixels with 256-bit integer arithmetic. Scaling takes two passes: the
// vertical row mixes two rows of bytes into unshifted 16-bit samples, and the horizontal row mixes
// neighbouring pixels of such samples, rounds and shifts once. The blends mix two byte rows by
// weights that add up to kBlendOne, with one weight for the row or one per pixel. AddAvx2Rows puts
// the functions into a Rows table; scaling rows too short for one block go to the C versions.
constexpr int kVector = 32;

// count is in bytes, not pixels. The sums keep the factor kWeightOne, which HorizontalRowAvx2
// shifts out together with that of its own weights.
void VerticalRowAvx2(const uint8_t* top, const uint8_t* bottom, int count, int fy, int16_t* out) {
  constexpr int kBlock = 16;  // bytes in, 16 samples out
  // The last block is moved back to end at count, so a row shorter than a block would make it
  // start before the row.
  if (count < kBlock) {
    VerticalRowC(top, bottom, count, fy, out);
    return;
  }
  const __m256i wTop = _mm256_set1_epi16(static_cast<int16_t>(kWeightOne - fy));
  const __m256i wBottom = _mm256_set1_epi16(static_cast<int16_t>(fy));
  StepsOverlapped<kBlock>(count, [&](int i) {
    const __m256i t = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i)));
    const __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_add_epi16(_mm256_mullo_epi16(t, wTop), _mm256_mullo_epi16(b, wBottom)));
  });
}

// Output pixels j (low lane) and j + 4 (high lane) of a block of eight.
inline __m256i HorizontalPair(const int16_t* temp, const int32_t* column, __m256i weights, int j) {
  // One load of eight samples takes pixel column[j] and its right neighbour, so column[j] + 1 must
  // be readable in temp too.
  const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(temp + kLevelPixelBytes * column[j]));
  const __m128i right =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(temp + kLevelPixelBytes * column[j + 4]));
  const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(left), right, 1);
  // The byte shift brings the right pixel down beside the left one, and the unpack gives L0 R0 L1
  // R1 and so on, the pairs that madd multiplies and adds.
  const __m256i pairs = _mm256_unpacklo_epi16(v, _mm256_srli_si256(v, 8));
  // A weight dword holds the left weight in its low half and the right one in its high half, in
  // the order of pairs. For j = 1 the low lane repeats weight 1 for its four channels and the high
  // lane weight 5.
  const __m256i w =
      _mm256_permutevar8x32_epi32(weights, _mm256_setr_epi32(j, j, j, j, j + 4, j + 4, j + 4, j + 4));
  constexpr int kShift = 2 * kWeightBits;
  const __m256i sum = _mm256_madd_epi16(pairs, w);
  // Adding half the divisor rounds to nearest.
  return _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(1 << (kShift - 1))), kShift);
}

void HorizontalRowAvx2(const int16_t* temp, const int32_t* column, const uint32_t* weight, int count,
                       uint8_t* out) {
  constexpr int kStep = 8;
  if (count < kStep) {
    HorizontalRowC(temp, column, weight, count, out);
    return;
  }
  // Each lane's four pixels of B, G, R, 0 into its first twelve bytes, then
  // the two lanes' twelve side by side.
  const __m256i squeeze = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                           0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  // Dwords 3 and 7 hold only the zeros made by squeeze. Placed last, they leave the 24 colour
  // bytes in one run.
  const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  StepsOverlapped<kStep>(count, [&](int i) {
    const __m256i weights = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight + i));
    const int32_t* c = column + i;
    // The packs work within a lane. As a pair holds pixels j and j + 4, the low lane gathers
    // pixels 0 to 3 and the high lane 4 to 7, already in order.
    const __m256i p01 =
        _mm256_packs_epi32(HorizontalPair(temp, c, weights, 0), HorizontalPair(temp, c, weights, 1));
    const __m256i p23 =
        _mm256_packs_epi32(HorizontalPair(temp, c, weights, 2), HorizontalPair(temp, c, weights, 3));
    const __m256i bgr =
        _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(_mm256_packus_epi16(p01, p23), squeeze), join);
    uint8_t* dst = out + 3 * i;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(bgr));
    // Sixteen and eight bytes are exactly eight pixels, so the last block writes nothing past the
    // row.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 16), _mm256_extracti128_si256(bgr, 1));
  });
}

void BlendBlockAvx2(const uint8_t* a, const uint8_t* b, __m256i wA, __m256i wB, uint8_t* out) {
  const __m256i round = _mm256_set1_epi16(kBlendOne / 2);
  const __m256i aLo = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)));
  const __m256i aHi = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16)));
  const __m256i bLo = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
  const __m256i bHi = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16)));
  // The weights add up to 256, so with the rounding the sum is at most 255 * 256 + 128 = 65408.
  // That fits 16 bits only as unsigned, hence the logical shift below.
  const __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(aLo, wA), _mm256_mullo_epi16(bLo, wB));
  const __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(aHi, wA), _mm256_mullo_epi16(bHi, wB));
  const __m256i packed = _mm256_packus_epi16(_mm256_srli_epi16(_mm256_add_epi16(lo, round), kBlendBits),
                                             _mm256_srli_epi16(_mm256_add_epi16(hi, round), kBlendBits));
  // The pack leaves the quarters as lo, hi, lo, hi; 0xD8 takes them in the order 0, 2, 1, 3.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute4x64_epi64(packed, 0xD8));
}

void BlendRowAvx2(const uint8_t* a, const uint8_t* b, size_t count, int w, uint8_t* out) {
  const __m256i wA = _mm256_set1_epi16(static_cast<int16_t>(kBlendOne - w));
  const __m256i wB = _mm256_set1_epi16(static_cast<int16_t>(w));
  // count is in bytes. All channels share one weight, so a block may begin in the middle of a
  // pixel.
  StepsOfTwoThroughStack<kVector>(a, b, out, count, [&](const uint8_t* x, const uint8_t* y, uint8_t* to) {
    BlendBlockAvx2(x, y, wA, wB, to);
  });
}

// The weights of the 16 pixels of one block, 0 to 256 (MaskWeight).
inline __m256i MaskWeightsAvx2(const uint16_t* t, const MaskBlock& block, int position, bool smooth) {
  const int shifted = position > block.lag ? position - block.lag : 0;
  const __m256i p = _mm256_set1_epi16(static_cast<int16_t>(shifted));
  const __m256i band = _mm256_set1_epi16(static_cast<int16_t>(block.band));
  const __m256i d = _mm256_subs_epu16(p, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t)));
  // Taking off the excess over band gives min(d, band): for d = 70 and band = 50 the excess is 20
  // and 50 remains.
  const __m256i clamped = _mm256_sub_epi16(d, _mm256_subs_epu16(d, band));
  // MakeBlocks picks the shift so that even a full band still fits 16 bits after it.
  const __m256i x = _mm256_mulhi_epu16(_mm256_sll_epi16(clamped, _mm_cvtsi32_si128(block.shift)),
                                       _mm256_set1_epi16(static_cast<int16_t>(block.multiplier)));
  if (!smooth) return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(64)), 7);
  const __m256i x2 = _mm256_mulhi_epu16(x, x);
  // The cast keeps the bits of 49152, which mulhi_epu16 reads as unsigned. The curve is flat at
  // both ends: x = 8192 gives 40 here and 64 on the straight ramp above.
  const __m256i s4 =
      _mm256_mulhi_epu16(x2, _mm256_sub_epi16(_mm256_set1_epi16(static_cast<int16_t>(49152)), x));
  return _mm256_srli_epi16(_mm256_add_epi16(s4, _mm256_set1_epi16(8)), 4);
}

// (a (256 - w) + b w + 128) >> 8 on 16 bytes.
inline __m256i WeighedAvx2(const uint8_t* a, const uint8_t* b, __m256i w) {
  const __m256i va = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)));
  const __m256i vb = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
  // A weight of 0 returns a exactly and 256 returns b exactly.
  const __m256i sum = _mm256_add_epi16(
      _mm256_mullo_epi16(va, _mm256_sub_epi16(_mm256_set1_epi16(kBlendOne), w)), _mm256_mullo_epi16(vb, w));
  return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(kBlendOne / 2)), kBlendBits);
}

void MaskedBlendRowAvx2(const uint8_t* a, const uint8_t* b, const uint16_t* t, const MaskBlock* blocks,
                        int count, int position, bool smooth, uint8_t* out) {
  // Byte pairs of the weights of pixels 0 0 0 1 1 1 2 2, 2 3 3 3 4 4 4 5 and
  // 5 5 6 6 6 7 7 7 of a lane.
  const __m128i first = _mm_setr_epi8(0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 4, 5, 4, 5);
  const __m128i second = _mm_setr_epi8(4, 5, 6, 7, 6, 7, 6, 7, 8, 9, 8, 9, 8, 9, 10, 11);
  const __m128i third = _mm_setr_epi8(10, 11, 10, 11, 12, 13, 12, 13, 12, 13, 14, 15, 14, 15, 14, 15);
  const __m256i spread0 = _mm256_set_m128i(second, first);
  const __m256i spread1 = _mm256_set_m128i(first, third);
  const __m256i spread2 = _mm256_set_m128i(third, second);
  PixelStepsThroughStack<kMaskBlock, 3>(
      a, b, t, out, count, [&](int x, const uint8_t* pa, const uint8_t* pb, const uint16_t* pt, uint8_t* to) {
        // A step covers one MaskBlock, so one band, shift and lag serve its 16 weights. A step
        // moved back to overlap would straddle two blocks.
        const __m256i w = MaskWeightsAvx2(pt, blocks[x / kMaskBlock], position, smooth);
        // The 16 pixel weights spread over the 48 bytes of their pixels:
        // bytes 0 to 15 take pixels 0 to 5, 16 to 31 pixels 5 to 10, 32 to
        // 47 pixels 10 to 15.
        const __m256i r0 =
            WeighedAvx2(pa, pb, _mm256_shuffle_epi8(_mm256_permute4x64_epi64(w, 0x44), spread0));
        // The byte shuffle cannot cross lanes. Pixels 5 to 7 and 8 to 10 already lie in the right
        // ones; the outer two first copy the low (0x44) or high (0xEE) eight weights into both
        // lanes.
        const __m256i r1 = WeighedAvx2(pa + 16, pb + 16, _mm256_shuffle_epi8(w, spread1));
        const __m256i r2 =
            WeighedAvx2(pa + 32, pb + 32, _mm256_shuffle_epi8(_mm256_permute4x64_epi64(w, 0xEE), spread2));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                            _mm256_permute4x64_epi64(_mm256_packus_epi16(r0, r1), 0xD8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 32),
                         _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(r2, r2), 0xD8)));
      });
}

}  // namespace
}  // namespace SIMD_ISA_NAMESPACE

// Sets four entries and leaves rows.cover as it was.
void AddAvx2Rows(Rows& rows) {
  using namespace SIMD_ISA_NAMESPACE;
  rows.vertical = VerticalRowAvx2;
  rows.horizontal = HorizontalRowAvx2;
  rows.blend = BlendRowAvx2;
  rows.maskedBlend = MaskedBlendRowAvx2;
}

}  // namespace dravik::show::render
