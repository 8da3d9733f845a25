// AVX2 rows: set and the colour conversion on 32-byte vectors.
// Byte shuffles act within 16-byte lanes, so a vector holds two groups of
// pixels, one per lane. Short rows and uncovered last pixels go to the
// reference rows.
#include <immintrin.h>

#include "colour.h"
#include "simd_helpers.h"
#include "simd_rows.h"
#include "yuv_row_blocks.h"

namespace tessaline {
namespace {

__m128i Load16(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
void Store16(uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
void Store32(uint8_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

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
    return _mm256_set_epi64x(static_cast<int64_t>(w3), static_cast<int64_t>(w2), static_cast<int64_t>(w1),
                             static_cast<int64_t>(w0));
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

// Shuffles of four pixels starting kSkip bytes into each lane.
template <int kSkip>
struct FourPixelShuffles {
  static __m256i Lanes(__m128i lane) { return _mm256_broadcastsi128_si256(lane); }
  // Words red, green of each pixel.
  static __m256i RedGreen() {
    return Lanes(_mm_setr_epi8(kSkip, -1, kSkip + 1, -1, kSkip + 3, -1, kSkip + 4, -1, kSkip + 6, -1,
                               kSkip + 7, -1, kSkip + 9, -1, kSkip + 10, -1));
  }
  // Words blue, 0 of each pixel.
  static __m256i Blue() {
    return Lanes(_mm_setr_epi8(kSkip + 2, -1, -1, -1, kSkip + 5, -1, -1, -1, kSkip + 8, -1, -1, -1,
                               kSkip + 11, -1, -1, -1));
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
using GroupShuffles = FourPixelShuffles < kGroup<3 ? 0 : 4>;

// (first pair x (c0, c1) + second pair x (c2, 0) + bias) >> shift per lane.
__m256i Weigh(__m256i pairs, __m256i single, int c0, int c1, int c2, int bias, int shift) {
  const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(pairs, _mm256_set1_epi32(WordPair(c0, c1))),
                                       _mm256_madd_epi16(single, _mm256_set1_epi32(WordPair(c2, 0))));
  return _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(bias)), shift);
}

// Words (red, green) and (blue, 0) of group g's pixels, per lane.
struct FourPixels {
  __m256i redGreen;
  __m256i blue;
};

template <int kGroup>
FourPixels LoadFour(const uint8_t* p) {
  using S = GroupShuffles<kGroup>;
  const __m256i v = LoadGroup<kGroup>(p);
  return {_mm256_shuffle_epi8(v, S::RedGreen()), _mm256_shuffle_epi8(v, S::Blue())};
}

__m256i Luma(const FourPixels& px) {
  return Weigh(px.redGreen, px.blue, kYR, kYG, kYB, kYBias, kColourShift);
}

// Per lane, sums of pixel pairs (0 + 1, 2 + 3 of a, then of b) of 32-bit
// lanes of words.
__m256i PairSums(__m256i a, __m256i b) {
  const __m256 fa = _mm256_castsi256_ps(a), fb = _mm256_castsi256_ps(b);
  const __m256i even = _mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0)));
  const __m256i odd = _mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1)));
  return _mm256_add_epi16(even, odd);
}

// Y of groups a and b of both rows as words, and the Cb and Cr of their 2 x 2
// blocks as 32-bit lanes, per lane.
struct EightPixels {
  __m256i luma0, luma1, cb, cr;
};

EightPixels YuvEight(const FourPixels& topA, const FourPixels& topB, const FourPixels& bottomA,
                     const FourPixels& bottomB) {
  const __m256i redGreen = PairSums(_mm256_add_epi16(topA.redGreen, bottomA.redGreen),
                                    _mm256_add_epi16(topB.redGreen, bottomB.redGreen));
  const __m256i blue =
      PairSums(_mm256_add_epi16(topA.blue, bottomA.blue), _mm256_add_epi16(topB.blue, bottomB.blue));
  return {_mm256_packs_epi32(Luma(topA), Luma(topB)), _mm256_packs_epi32(Luma(bottomA), Luma(bottomB)),
          Weigh(redGreen, blue, kUR, kUG, kUB, kChromaBias, kChromaShift),
          Weigh(redGreen, blue, kVR, kVG, kVB, kChromaBias, kChromaShift)};
}

// 32 pixels of both rows: their Y samples and the Cb and Cr of their 16
// blocks. Lane 0 works on pixels 0..15 and lane 1 on 16..31, so packing puts
// the bytes in order.
void YuvThirtyTwo(const uint8_t* rgb0, const uint8_t* rgb1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                  uint8_t* v) {
  const EightPixels left =
      YuvEight(LoadFour<0>(rgb0), LoadFour<1>(rgb0), LoadFour<0>(rgb1), LoadFour<1>(rgb1));
  const EightPixels right =
      YuvEight(LoadFour<2>(rgb0), LoadFour<3>(rgb0), LoadFour<2>(rgb1), LoadFour<3>(rgb1));
  Store32(y0, _mm256_packus_epi16(left.luma0, right.luma0));
  Store32(y1, _mm256_packus_epi16(left.luma1, right.luma1));
  // Lane 0: Cb 0..7 then Cr 0..7; lane 1: Cb 8..15 then Cr 8..15.
  const __m256i uv =
      _mm256_packus_epi16(_mm256_packs_epi32(left.cb, right.cb), _mm256_packs_epi32(left.cr, right.cr));
  const __m256i ordered = _mm256_permute4x64_epi64(uv, _MM_SHUFFLE(3, 1, 2, 0));
  Store16(u, _mm256_castsi256_si128(ordered));
  Store16(v, _mm256_extracti128_si256(ordered, 1));
}

// 32 pixels of both rows a step.
void RgbToYuvRowsAvx2(const uint8_t* rgb0, const uint8_t* rgb1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                      uint8_t* v, int width) {
  ConvertRowPairInBlocks<32>(rgb0, rgb1, y0, y1, u, v, width, [&](int x) {
    YuvThirtyTwo(rgb0 + 3 * x, rgb1 + 3 * x, y0 + x, y1 + x, u + x / 2, v + x / 2);
  });
}

}  // namespace

void AddAvx2Rows(Kernels& kernels) {
  kernels.setRow = SetRowAvx2;
  kernels.rgbToYuvRows = RgbToYuvRowsAvx2;
}

}  // namespace tessaline
