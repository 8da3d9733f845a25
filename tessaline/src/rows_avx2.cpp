// AVX2 rows: set, red-blue swap and the colour conversion on 32-byte vectors.
// Byte shuffles act within 16-byte lanes, so a vector holds two groups of
// pixels, one per lane. Short rows and uncovered last pixels go to the
// reference rows.
#include <immintrin.h>

#include "colour.h"
#include "simd_constants.h"
#include "simd_rows.h"

namespace tessaline {
namespace {

__m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
__m256i Load32(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
void Store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
void Store32(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// Lane 0 from the 16 bytes at low, lane 1 from those at high.
__m256i LoadLanes(const uint8_t* low, const uint8_t* high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(Load16(low)), Load16(high), 1);
}

void SetRowAvx2(const uint8_t value[3], uint8_t* dst, int width) {
  const int bytes = 3 * width;
  if (bytes < 32) return ReferenceKernels().setRow(value, dst, width);
  // phase[k]: the 32 bytes of the pattern that start at a byte k modulo 3.
  const PatternWords p = RepeatedPattern(value);
  const auto vector = [](uint64_t w0, uint64_t w1, uint64_t w2, uint64_t w3) {
    return _mm256_set_epi64x(static_cast<int64_t>(w3), static_cast<int64_t>(w2),
                             static_cast<int64_t>(w1), static_cast<int64_t>(w0));
  };
  const __m256i phase[3] = {vector(p.word[0], p.word[1], p.word[2], p.word[0]),
                            vector(p.word[2], p.word[0], p.word[1], p.word[2]),
                            vector(p.word[1], p.word[2], p.word[0], p.word[1])};
  int o = 0;
  for (; o + 96 <= bytes; o += 96) {
    Store32(dst + o, phase[0]);
    Store32(dst + o + 32, phase[2]);
    Store32(dst + o + 64, phase[1]);
  }
  for (; o + 32 <= bytes; o += 32) Store32(dst + o, phase[o % 3]);
  if (o < bytes) Store32(dst + bytes - 32, phase[(bytes - 32) % 3]);
}

__m256i Select(__m256i keep, __m256i ahead, __m256i behind, int offset) {
  const __m256i withAhead = _mm256_blendv_epi8(keep, ahead, Load32(kSwapMasks.ahead + offset));
  return _mm256_blendv_epi8(withAhead, behind, Load32(kSwapMasks.behind + offset));
}

__m128i Select(__m128i keep, __m128i ahead, __m128i behind, int offset) {
  const __m128i withAhead = _mm_blendv_epi8(keep, ahead, Load16(kSwapMasks.ahead + offset));
  return _mm_blendv_epi8(withAhead, behind, Load16(kSwapMasks.behind + offset));
}

// 32 pixels a step: every byte 0 takes the byte two places on, every byte 2
// the byte two places back, both shifted in from the same 96 bytes. Then 16
// pixels a step the same way on 16-byte vectors.
void SwapRedBlueRowAvx2(uint8_t* row, int width) {
  const int bytes = 3 * width;
  int o = 0;
  for (; o + 96 <= bytes; o += 96) {
    uint8_t* p = row + o;
    const __m256i v0 = Load32(p), v1 = Load32(p + 32), v2 = Load32(p + 64);
    // Each lane beside the lane before it: [v0 high, v1 low] and so on, with
    // [v2 high, v0 low] standing in for the missing ends.
    const __m256i join01 = _mm256_permute2x128_si256(v0, v1, 0x21);
    const __m256i join12 = _mm256_permute2x128_si256(v1, v2, 0x21);
    const __m256i ends = _mm256_permute2x128_si256(v2, v0, 0x21);
    Store32(p, Select(v0, _mm256_alignr_epi8(join01, v0, 2), _mm256_alignr_epi8(v0, ends, 14), 0));
    Store32(p + 32, Select(v1, _mm256_alignr_epi8(join12, v1, 2),
                           _mm256_alignr_epi8(v1, join01, 14), 32));
    Store32(p + 64, Select(v2, _mm256_alignr_epi8(ends, v2, 2),
                           _mm256_alignr_epi8(v2, join12, 14), 64));
  }
  for (; o + 48 <= bytes; o += 48) {
    uint8_t* p = row + o;
    const __m128i v0 = Load16(p), v1 = Load16(p + 16), v2 = Load16(p + 32);
    Store16(p, Select(v0, _mm_alignr_epi8(v1, v0, 2), _mm_slli_si128(v0, 2), 0));
    Store16(p + 16, Select(v1, _mm_alignr_epi8(v2, v1, 2), _mm_alignr_epi8(v1, v0, 14), 16));
    Store16(p + 32, Select(v2, _mm_srli_si128(v2, 2), _mm_alignr_epi8(v2, v1, 14), 32));
  }
  if (o < bytes) ReferenceKernels().swapRedBlueRow(row + o, (bytes - o) / 3);
}

// Shuffles of four pixels starting kSkip bytes into each lane.
template <int kSkip>
struct FourPixelShuffles {
  static __m256i Lanes(__m128i lane) { return _mm256_broadcastsi128_si256(lane); }
  // Words red, green of each pixel.
  static __m256i RedGreen() {
    return Lanes(_mm_setr_epi8(kSkip, -1, kSkip + 1, -1, kSkip + 3, -1, kSkip + 4, -1, kSkip + 6,
                               -1, kSkip + 7, -1, kSkip + 9, -1, kSkip + 10, -1));
  }
  // Words blue, 0 of each pixel.
  static __m256i Blue() {
    return Lanes(_mm_setr_epi8(kSkip + 2, -1, -1, -1, kSkip + 5, -1, -1, -1, kSkip + 8, -1, -1,
                               -1, kSkip + 11, -1, -1, -1));
  }
  // Byte pairs of pixels 0 and 1, then 2 and 3: red, green, red, green, then
  // blue, 0, blue, 0, for adding up as words.
  static __m256i Pairs() {
    return Lanes(_mm_setr_epi8(kSkip, kSkip + 3, kSkip + 1, kSkip + 4, kSkip + 6, kSkip + 9,
                               kSkip + 7, kSkip + 10, kSkip + 2, kSkip + 5, -1, -1, kSkip + 8,
                               kSkip + 11, -1, -1));
  }
};

// Group g (0..3) of a 32-pixel step: pixels 4g..4g+3 in lane 0 and
// 16+4g..16+4g+3 in lane 1. The last group is read from 16 bytes that end
// with its last pixel, so a step reads nothing past its 96 bytes.
template <int kGroup>
__m256i LoadGroup(const uint8_t* p) {
  constexpr int kStart = kGroup < 3 ? 12 * kGroup : 32;
  return LoadLanes(p + kStart, p + 48 + kStart);
}
template <int kGroup>
using GroupShuffles = FourPixelShuffles<kGroup < 3 ? 0 : 4>;

// (first pair x (c0, c1) + second pair x (c2, 0) + bias) >> shift per lane.
__m256i Weigh(__m256i pairs, __m256i single, int c0, int c1, int c2, int bias, int shift) {
  const __m256i sum =
      _mm256_add_epi32(_mm256_madd_epi16(pairs, _mm256_set1_epi32(WordPair(c0, c1))),
                       _mm256_madd_epi16(single, _mm256_set1_epi32(WordPair(c2, 0))));
  return _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(bias)), shift);
}

template <int kGroup>
__m256i LumaGroup(const uint8_t* p) {
  using S = GroupShuffles<kGroup>;
  const __m256i v = LoadGroup<kGroup>(p);
  return Weigh(_mm256_shuffle_epi8(v, S::RedGreen()), _mm256_shuffle_epi8(v, S::Blue()), kYR,
               kYG, kYB, kYBias, kColourShift);
}

void LumaThirtyTwo(const uint8_t* rgb, uint8_t* y) {
  // Lane 0 packs pixels 0..15 and lane 1 pixels 16..31, so the bytes land in order.
  const __m256i low = _mm256_packs_epi32(LumaGroup<0>(rgb), LumaGroup<1>(rgb));
  const __m256i high = _mm256_packs_epi32(LumaGroup<2>(rgb), LumaGroup<3>(rgb));
  Store32(y, _mm256_packus_epi16(low, high));
}

// 32 pixels a step; the last step may overlap the one before it.
void RgbToYRowAvx2(const uint8_t* rgb, uint8_t* y, int width) {
  if (width < 32) return ReferenceKernels().rgbToYRow(rgb, y, width);
  int x = 0;
  for (; x + 32 <= width; x += 32) LumaThirtyTwo(rgb + 3 * x, y + x);
  if (x < width) LumaThirtyTwo(rgb + 3 * (width - 32), y + width - 32);
}

// Words of the blocks of group g of both rows: per lane (red, green) sums of
// two blocks, then their (blue, 0) sums.
template <int kGroup>
__m256i BlockSums(const uint8_t* top, const uint8_t* bottom) {
  const __m256i pairs = GroupShuffles<kGroup>::Pairs();
  const __m256i ones = _mm256_set1_epi8(1);
  return _mm256_add_epi16(
      _mm256_maddubs_epi16(_mm256_shuffle_epi8(LoadGroup<kGroup>(top), pairs), ones),
      _mm256_maddubs_epi16(_mm256_shuffle_epi8(LoadGroup<kGroup>(bottom), pairs), ones));
}

void ChromaOfBlocks(__m256i blocksA, __m256i blocksB, __m256i* u, __m256i* v) {
  const __m256i redGreen = _mm256_unpacklo_epi64(blocksA, blocksB);
  const __m256i blue = _mm256_unpackhi_epi64(blocksA, blocksB);
  *u = Weigh(redGreen, blue, kUR, kUG, kUB, kChromaBias, kChromaShift);
  *v = Weigh(redGreen, blue, kVR, kVG, kVB, kChromaBias, kChromaShift);
}

void ChromaSixteen(const uint8_t* rgb0, const uint8_t* rgb1, uint8_t* u, uint8_t* v) {
  __m256i u0, v0, u1, v1;
  ChromaOfBlocks(BlockSums<0>(rgb0, rgb1), BlockSums<1>(rgb0, rgb1), &u0, &v0);
  ChromaOfBlocks(BlockSums<2>(rgb0, rgb1), BlockSums<3>(rgb0, rgb1), &u1, &v1);
  // Lane 0: Cb 0..7 then Cr 0..7; lane 1: Cb 8..15 then Cr 8..15.
  const __m256i uv =
      _mm256_packus_epi16(_mm256_packs_epi32(u0, u1), _mm256_packs_epi32(v0, v1));
  const __m256i ordered = _mm256_permute4x64_epi64(uv, _MM_SHUFFLE(3, 1, 2, 0));
  Store16(u, _mm256_castsi256_si128(ordered));
  Store16(v, _mm256_extracti128_si256(ordered, 1));
}

// 32 pixels (16 blocks) a step over the paired columns, the last step may
// overlap the one before it; an odd last column goes to the reference row.
void RgbToUVRowAvx2(const uint8_t* rgb0, const uint8_t* rgb1, uint8_t* u, uint8_t* v,
                    int width) {
  const int paired = width & ~1;
  if (paired < 32) return ReferenceKernels().rgbToUVRow(rgb0, rgb1, u, v, width);
  int x = 0;
  for (; x + 32 <= paired; x += 32) {
    ChromaSixteen(rgb0 + 3 * x, rgb1 + 3 * x, u + x / 2, v + x / 2);
  }
  if (x < paired) {
    x = paired - 32;
    ChromaSixteen(rgb0 + 3 * x, rgb1 + 3 * x, u + x / 2, v + x / 2);
  }
  if (paired < width) {
    const int last = 3 * paired;
    ReferenceKernels().rgbToUVRow(rgb0 + last, rgb1 + last, u + paired / 2, v + paired / 2, 1);
  }
}

}  // namespace

void AddAvx2Rows(Kernels& kernels) {
  kernels.setRow = SetRowAvx2;
  kernels.swapRedBlueRow = SwapRedBlueRowAvx2;
  kernels.rgbToYRow = RgbToYRowAvx2;
  kernels.rgbToUVRow = RgbToUVRowAvx2;
}

}  // namespace tessaline
