// SSE2 rows: set, red-blue swap and the colour conversion.
// Tails: set overlap, swap stack, conversion overlap (simd/tails.h).
#define SIMD_ISA_SSE2
#include <cstring>

#include "colour.h"
#include "simd/tails.h"
#include "simd_helpers.h"
#include "simd_rows.h"
#include "yuv_row_blocks.h"

namespace tessaline {
namespace SIMD_ISA_NAMESPACE {
namespace {

using simd::SIMD_ISA_NAMESPACE::StepsInPlaceThroughStack;

// The fewest pixels that fill one vector.
constexpr int kSetPixels = (16 + 2) / 3;

void SetRowSse2(const uint8_t value[3], uint8_t* dst, int width) {
  const int bytes = 3 * width;
  if (width < kSetPixels) {
    uint8_t buffer[3 * kSetPixels];
    SetRowSse2(value, buffer, kSetPixels);
    std::memcpy(dst, buffer, static_cast<size_t>(bytes));
    return;
  }
  // phase[k]: the 16 bytes of the pattern that start at a byte k modulo 3.
  const PatternWords p = RepeatedPattern(value);
  const auto vector = [](uint64_t low, uint64_t high) {
    return _mm_set_epi64x(static_cast<int64_t>(high), static_cast<int64_t>(low));
  };
  const __m128i phase[3] = {vector(p.word[0], p.word[1]), vector(p.word[2], p.word[0]),
                            vector(p.word[1], p.word[2])};
  int o = 0;
  for (; o + 48 <= bytes; o += 48) {
    Store16(dst + o, phase[0]);
    Store16(dst + o + 16, phase[1]);
    Store16(dst + o + 32, phase[2]);
  }
  for (; o + 16 <= bytes; o += 16) Store16(dst + o, phase[o % 3]);
  if (o < bytes) Store16(dst + bytes - 16, phase[(bytes - 16) % 3]);
}

// Byte masks over 48 bytes of pixels that start at a pixel: 0xFF on the bytes
// that take the byte two places on (byte 0 of a pixel) or two places back
// (byte 2) when bytes 0 and 2 exchange.
struct SwapMasks {
  alignas(16) uint8_t ahead[48];
  alignas(16) uint8_t behind[48];
};

constexpr SwapMasks MakeSwapMasks() {
  SwapMasks masks{};
  for (int i = 0; i < 48; ++i) {
    masks.ahead[i] = i % 3 == 0 ? 0xFF : 0;
    masks.behind[i] = i % 3 == 2 ? 0xFF : 0;
  }
  return masks;
}

constexpr SwapMasks kSwapMasks = MakeSwapMasks();

__m128i Select(__m128i keep, __m128i ahead, __m128i behind, const uint8_t* aheadMask,
               const uint8_t* behindMask) {
  const __m128i a = Load16(aheadMask);
  const __m128i b = Load16(behindMask);
  const __m128i kept = _mm_andnot_si128(_mm_or_si128(a, b), keep);
  return _mm_or_si128(kept, _mm_or_si128(_mm_and_si128(ahead, a), _mm_and_si128(behind, b)));
}

// 16 pixels in place: every byte 0 takes the byte two places on, every byte 2
// the byte two places back; the neighbours come from the same 48 bytes.
void SwapSixteen(uint8_t* p) {
  const __m128i v0 = Load16(p), v1 = Load16(p + 16), v2 = Load16(p + 32);
  const __m128i ahead0 = _mm_or_si128(_mm_srli_si128(v0, 2), _mm_slli_si128(v1, 14));
  const __m128i ahead1 = _mm_or_si128(_mm_srli_si128(v1, 2), _mm_slli_si128(v2, 14));
  const __m128i ahead2 = _mm_srli_si128(v2, 2);
  const __m128i behind0 = _mm_slli_si128(v0, 2);
  const __m128i behind1 = _mm_or_si128(_mm_slli_si128(v1, 2), _mm_srli_si128(v0, 14));
  const __m128i behind2 = _mm_or_si128(_mm_slli_si128(v2, 2), _mm_srli_si128(v1, 14));
  Store16(p, Select(v0, ahead0, behind0, kSwapMasks.ahead, kSwapMasks.behind));
  Store16(p + 16, Select(v1, ahead1, behind1, kSwapMasks.ahead + 16, kSwapMasks.behind + 16));
  Store16(p + 32, Select(v2, ahead2, behind2, kSwapMasks.ahead + 32, kSwapMasks.behind + 32));
}

void SwapRedBlueRowSse2(uint8_t* row, int width) {
  StepsInPlaceThroughStack<48>(row, 3 * width, SwapSixteen);
}

// Four pixels starting kSkip bytes into v as 32-bit lanes: red, green, blue
// and a byte of no use.
template <int kSkip>
__m128i FourPixels(__m128i v) {
  const __m128i p01 = _mm_unpacklo_epi32(_mm_srli_si128(v, kSkip), _mm_srli_si128(v, kSkip + 3));
  const __m128i p23 = _mm_unpacklo_epi32(_mm_srli_si128(v, kSkip + 6), _mm_srli_si128(v, kSkip + 9));
  return _mm_unpacklo_epi64(p01, p23);
}

// The four groups of four pixels in the 48 bytes at p, none read past them.
struct SixteenPixels {
  __m128i group[4];
};

SixteenPixels LoadSixteenPixels(const uint8_t* p) {
  return {{FourPixels<0>(Load16(p)), FourPixels<0>(Load16(p + 12)), FourPixels<0>(Load16(p + 24)),
           FourPixels<4>(Load16(p + 32))}};
}

// Words (red, blue) and (green, unused) of pixel lanes.
__m128i RedBlue(__m128i pixels) {
  return _mm_and_si128(pixels, _mm_set1_epi32(0x00FF00FF));
}
__m128i GreenUnused(__m128i pixels) {
  return _mm_srli_epi16(pixels, 8);
}

__m128i Luma(__m128i pixels) {
  return Weigh(RedBlue(pixels), GreenUnused(pixels), kYR, kYB, kYG, kYBias, kColourShift);
}

void LumaSixteen(const SixteenPixels& px, uint8_t* y) {
  const __m128i low = _mm_packs_epi32(Luma(px.group[0]), Luma(px.group[1]));
  const __m128i high = _mm_packs_epi32(Luma(px.group[2]), Luma(px.group[3]));
  Store16(y, _mm_packus_epi16(low, high));
}

// Cb and Cr of the four 2 x 2 blocks of groups g and g + 1 of both rows.
void ChromaFour(const SixteenPixels& top, const SixteenPixels& bottom, int g, __m128i* u, __m128i* v) {
  const __m128i rb0 = _mm_add_epi16(RedBlue(top.group[g]), RedBlue(bottom.group[g]));
  const __m128i rb1 = _mm_add_epi16(RedBlue(top.group[g + 1]), RedBlue(bottom.group[g + 1]));
  const __m128i gx0 = _mm_add_epi16(GreenUnused(top.group[g]), GreenUnused(bottom.group[g]));
  const __m128i gx1 = _mm_add_epi16(GreenUnused(top.group[g + 1]), GreenUnused(bottom.group[g + 1]));
  const __m128i redBlue = PairSums(rb0, rb1);
  const __m128i green = PairSums(gx0, gx1);
  *u = Weigh(redBlue, green, kUR, kUB, kUG, kChromaBias, kChromaShift);
  *v = Weigh(redBlue, green, kVR, kVB, kVG, kChromaBias, kChromaShift);
}

void ChromaEight(const SixteenPixels& top, const SixteenPixels& bottom, uint8_t* u, uint8_t* v) {
  __m128i u0, v0, u1, v1;
  ChromaFour(top, bottom, 0, &u0, &v0);
  ChromaFour(top, bottom, 2, &u1, &v1);
  const __m128i uv = _mm_packus_epi16(_mm_packs_epi32(u0, u1), _mm_packs_epi32(v0, v1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(u), uv);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(v), _mm_srli_si128(uv, 8));
}

// 16 pixels of both rows: their Y samples and the Cb and Cr of their 8 blocks.
void YuvSixteen(const uint8_t* rgb0, const uint8_t* rgb1, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v) {
  const SixteenPixels top = LoadSixteenPixels(rgb0);
  const SixteenPixels bottom = LoadSixteenPixels(rgb1);
  LumaSixteen(top, y0);
  LumaSixteen(bottom, y1);
  ChromaEight(top, bottom, u, v);
}

void RgbToYuvRowsSse2(const uint8_t* rgb0, const uint8_t* rgb1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                      uint8_t* v, int width) {
  ConvertRowPairInBlocks<16>(rgb0, rgb1, y0, y1, u, v, width, YuvSixteen);
}

}  // namespace
}  // namespace SIMD_ISA_NAMESPACE

void AddSse2Rows(Kernels& kernels) {
  using namespace SIMD_ISA_NAMESPACE;
  kernels.setRow = SetRowSse2;
  kernels.swapRedBlueRow = SwapRedBlueRowSse2;
  kernels.rgbToYuvRows = RgbToYuvRowsSse2;
}

}  // namespace tessaline
