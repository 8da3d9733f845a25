// SSSE3 rows: mirror, red-blue swap and the colour conversion, with byte
// shuffles in place of the SSE2 shifts. Short rows and uncovered last pixels go to the reference rows.
#include <tmmintrin.h>

#include "colour.h"
#include "simd_constants.h"
#include "simd_rows.h"

namespace tessaline {
namespace {

__m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Five pixels a step: the 16 bytes that end with source pixel width - 1 - x
// hold five whole pixels after one spare byte; reversed, they fill 15 bytes
// at destination pixel x, and the 16th byte stored is rewritten by the next
// step. The last one to five pixels go to the reference row.
void MirrorRowSsse3(const uint8_t* src, uint8_t* dst, int width) {
  const __m128i reverse = _mm_setr_epi8(13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3, 0);
  int x = 0;
  for (; x + 6 <= width; x += 5) {
    Store(dst + 3 * x, _mm_shuffle_epi8(Load(src + 3 * (width - 5 - x) - 1), reverse));
  }
  ReferenceKernels().mirrorRow(src, dst + 3 * x, width - x);
}

// Five pixels a step in place: the 16 bytes at a step hold five whole pixels
// and the first byte of the next, which the shuffle keeps. Each step's bytes
// are loaded before the step before it is stored, so every load sees bytes
// not yet written. The last one to five pixels go to the reference row.
void SwapRedBlueRowSsse3(uint8_t* row, int width) {
  const __m128i swap = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  const int bytes = 3 * width;
  int o = 0;
  if (bytes >= 16) {
    __m128i v = Load(row);
    for (; o + 31 <= bytes; o += 15) {
      const __m128i next = Load(row + o + 15);
      Store(row + o, _mm_shuffle_epi8(v, swap));
      v = next;
    }
    Store(row + o, _mm_shuffle_epi8(v, swap));
    o += 15;
  }
  ReferenceKernels().swapRedBlueRow(row + o, (bytes - o) / 3);
}

// Shuffles of four pixels starting kSkip bytes into a vector.
template <int kSkip>
struct FourPixelShuffles {
  // Words red, green of each pixel.
  static __m128i RedGreen() {
    return _mm_setr_epi8(kSkip, -1, kSkip + 1, -1, kSkip + 3, -1, kSkip + 4, -1, kSkip + 6, -1,
                         kSkip + 7, -1, kSkip + 9, -1, kSkip + 10, -1);
  }
  // Words blue, 0 of each pixel.
  static __m128i Blue() {
    return _mm_setr_epi8(kSkip + 2, -1, -1, -1, kSkip + 5, -1, -1, -1, kSkip + 8, -1, -1, -1,
                         kSkip + 11, -1, -1, -1);
  }
  // Byte pairs of pixels 0 and 1, then 2 and 3: red, green, red, green, then
  // blue, 0, blue, 0, for adding up as words.
  static __m128i Pairs() {
    return _mm_setr_epi8(kSkip, kSkip + 3, kSkip + 1, kSkip + 4, kSkip + 6, kSkip + 9, kSkip + 7,
                         kSkip + 10, kSkip + 2, kSkip + 5, -1, -1, kSkip + 8, kSkip + 11, -1, -1);
  }
};

// (first pair x (c0, c1) + second pair x (c2, 0) + bias) >> shift per lane.
__m128i Weigh(__m128i pairs, __m128i single, int c0, int c1, int c2, int bias, int shift) {
  const __m128i sum = _mm_add_epi32(_mm_madd_epi16(pairs, _mm_set1_epi32(WordPair(c0, c1))),
                                    _mm_madd_epi16(single, _mm_set1_epi32(WordPair(c2, 0))));
  return _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(bias)), shift);
}

template <int kSkip>
__m128i LumaFour(const uint8_t* p) {
  using S = FourPixelShuffles<kSkip>;
  const __m128i v = Load(p);
  return Weigh(_mm_shuffle_epi8(v, S::RedGreen()), _mm_shuffle_epi8(v, S::Blue()), kYR, kYG,
               kYB, kYBias, kColourShift);
}

// The 48 bytes at rgb to 16 Y samples; the last group is read from 16 bytes
// that end with the last pixel.
void LumaSixteen(const uint8_t* rgb, uint8_t* y) {
  const __m128i low = _mm_packs_epi32(LumaFour<0>(rgb), LumaFour<0>(rgb + 12));
  const __m128i high = _mm_packs_epi32(LumaFour<0>(rgb + 24), LumaFour<4>(rgb + 32));
  Store(y, _mm_packus_epi16(low, high));
}

void RgbToYRowSsse3(const uint8_t* rgb, uint8_t* y, int width) {
  if (width < 16) return ReferenceKernels().rgbToYRow(rgb, y, width);
  int x = 0;
  for (; x + 16 <= width; x += 16) LumaSixteen(rgb + 3 * x, y + x);
  if (x < width) LumaSixteen(rgb + 3 * (width - 16), y + width - 16);
}

// Words of two blocks of four pixels at p of both rows: (red, green) sums of
// block 0 and 1, then (blue, 0) sums of block 0 and 1.
template <int kSkip>
__m128i BlockSums(const uint8_t* top, const uint8_t* bottom) {
  const __m128i pairs = FourPixelShuffles<kSkip>::Pairs();
  const __m128i ones = _mm_set1_epi8(1);
  return _mm_add_epi16(_mm_maddubs_epi16(_mm_shuffle_epi8(Load(top), pairs), ones),
                       _mm_maddubs_epi16(_mm_shuffle_epi8(Load(bottom), pairs), ones));
}

void ChromaFour(__m128i blocks01, __m128i blocks23, __m128i* u, __m128i* v) {
  const __m128i redGreen = _mm_unpacklo_epi64(blocks01, blocks23);
  const __m128i blue = _mm_unpackhi_epi64(blocks01, blocks23);
  *u = Weigh(redGreen, blue, kUR, kUG, kUB, kChromaBias, kChromaShift);
  *v = Weigh(redGreen, blue, kVR, kVG, kVB, kChromaBias, kChromaShift);
}

void ChromaEight(const uint8_t* rgb0, const uint8_t* rgb1, uint8_t* u, uint8_t* v) {
  __m128i u0, v0, u1, v1;
  ChromaFour(BlockSums<0>(rgb0, rgb1), BlockSums<0>(rgb0 + 12, rgb1 + 12), &u0, &v0);
  ChromaFour(BlockSums<0>(rgb0 + 24, rgb1 + 24), BlockSums<4>(rgb0 + 32, rgb1 + 32), &u1, &v1);
  const __m128i uv = _mm_packus_epi16(_mm_packs_epi32(u0, u1), _mm_packs_epi32(v0, v1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(u), uv);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(v), _mm_srli_si128(uv, 8));
}

void RgbToUVRowSsse3(const uint8_t* rgb0, const uint8_t* rgb1, uint8_t* u, uint8_t* v,
                     int width) {
  const int paired = width & ~1;
  if (paired < 16) return ReferenceKernels().rgbToUVRow(rgb0, rgb1, u, v, width);
  int x = 0;
  for (; x + 16 <= paired; x += 16) ChromaEight(rgb0 + 3 * x, rgb1 + 3 * x, u + x / 2, v + x / 2);
  if (x < paired) {
    x = paired - 16;
    ChromaEight(rgb0 + 3 * x, rgb1 + 3 * x, u + x / 2, v + x / 2);
  }
  if (paired < width) {
    const int last = 3 * paired;
    ReferenceKernels().rgbToUVRow(rgb0 + last, rgb1 + last, u + paired / 2, v + paired / 2, 1);
  }
}

}  // namespace

void AddSsse3Rows(Kernels& kernels) {
  kernels.mirrorRow = MirrorRowSsse3;
  kernels.swapRedBlueRow = SwapRedBlueRowSsse3;
  kernels.rgbToYRow = RgbToYRowSsse3;
  kernels.rgbToUVRow = RgbToUVRowSsse3;
}

}  // namespace tessaline
