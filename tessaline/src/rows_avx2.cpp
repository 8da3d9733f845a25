// AVX2 rows: set, the red-blue swap and the colour conversion on 32-byte
// vectors.
// Byte shuffles act within 16-byte lanes, so a vector holds two groups of
// pixels, one per lane.
// Tails: set overlap, swap stack, conversion overlap (simd/tails.h).
#define SIMD_ISA_AVX2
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
constexpr int kSetPixels = (32 + 2) / 3;

void SetRowAvx2(const uint8_t value[3], uint8_t* dst, int width) {
  const int bytes = 3 * width;
  if (width < kSetPixels) {
    uint8_t buffer[3 * kSetPixels];
    SetRowAvx2(value, buffer, kSetPixels);
    std::memcpy(dst, buffer, static_cast<size_t>(bytes));
    return;
  }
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

// The bytes of the 32 at offset first in a row that come from 2 bytes on
// (c 0, a pixel's first byte) or 2 bytes back (c 2, its last), as blend
// masks.
struct SwapMask {
  alignas(32) uint8_t byte[32];
};
constexpr SwapMask SwapBytes(int first, int c) {
  SwapMask mask{};
  for (int i = 0; i < 32; ++i) mask.byte[i] = (first + i) % 3 == c ? 0x80 : 0;
  return mask;
}
constexpr SwapMask kNext[3] = {SwapBytes(0, 0), SwapBytes(32, 0), SwapBytes(64, 0)};
constexpr SwapMask kBack[3] = {SwapBytes(0, 2), SwapBytes(32, 2), SwapBytes(64, 2)};

// The 32 bytes from byte 2 of a on (b follows a), and those from 2 bytes
// before b (a precedes b).
__m256i FromNext(__m256i a, __m256i b) {
  return _mm256_alignr_epi8(_mm256_permute2x128_si256(a, b, 0x21), a, 2);
}
__m256i FromPrevious(__m256i a, __m256i b) {
  return _mm256_alignr_epi8(b, _mm256_permute2x128_si256(a, b, 0x21), 14);
}

template <int kVector>
__m256i Swapped(__m256i self, __m256i fromNext, __m256i fromPrevious) {
  const __m256i v = _mm256_blendv_epi8(self, fromNext, Load32(kNext[kVector].byte));
  return _mm256_blendv_epi8(v, fromPrevious, Load32(kBack[kVector].byte));
}

// 32 pixels: each 32 bytes blended from themselves and the same bytes moved
// 2 on and 2 back. Every load comes before the first store, so block may be
// the row, and no load reads what the block before stored: a load that
// overlaps a store just made waits for it, which made a swap with loads 2
// bytes either side of each store run at half the speed of the ssse3 rows.
// Bytes the blends do not take (past the block) are left as made.
void SwapThirtyTwo(uint8_t* block) {
  const __m256i a0 = Load32(block), a1 = Load32(block + 32), a2 = Load32(block + 64);
  const __m256i out0 = Swapped<0>(a0, FromNext(a0, a1), FromPrevious(a0, a0));
  const __m256i out1 = Swapped<1>(a1, FromNext(a1, a2), FromPrevious(a0, a1));
  const __m256i out2 = Swapped<2>(a2, FromNext(a2, a2), FromPrevious(a1, a2));
  Store32(block, out0);
  Store32(block + 32, out1);
  Store32(block + 64, out2);
}

void SwapRedBlueRowAvx2(uint8_t* row, int width) {
  StepsInPlaceThroughStack<96>(row, 3 * width, SwapThirtyTwo);
}

// Group g (0..3) of a 32-pixel step: pixels 4g..4g+3 in lane 0 and
// 16+4g..16+4g+3 in lane 1. The last group is read from 16 bytes that end
// with its last pixel, so a step reads nothing past its 96 bytes.
template <int kGroup>
__m256i LoadGroup(const uint8_t* p) {
  constexpr int kStart = kGroup < 3 ? 12 * kGroup : 32;
  return LoadLanes(p + kStart, p + 48 + kStart);
}
template <int kGroup>
using GroupShuffles = FourPixelShuffles<(kGroup < 3 ? 0 : 4)>;

// Words (red, green) and (blue, 0) of group g's pixels, per lane.
struct FourPixels {
  __m256i redGreen;
  __m256i blue;
};

template <int kGroup>
FourPixels LoadFour(const uint8_t* p) {
  using S = GroupShuffles<kGroup>;
  const __m256i v = LoadGroup<kGroup>(p);
  return {_mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(S::RedGreen())),
          _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(S::Blue()))};
}

__m256i Luma(const FourPixels& px) {
  return Weigh(px.redGreen, px.blue, kYR, kYG, kYB, kYBias, kColourShift);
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

void RgbToYuvRowsAvx2(const uint8_t* rgb0, const uint8_t* rgb1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                      uint8_t* v, int width) {
  ConvertRowPairInBlocks<32>(rgb0, rgb1, y0, y1, u, v, width, YuvThirtyTwo);
}

}  // namespace
}  // namespace SIMD_ISA_NAMESPACE

void AddAvx2Rows(Kernels& kernels) {
  using namespace SIMD_ISA_NAMESPACE;
  kernels.setRow = SetRowAvx2;
  kernels.swapRedBlueRow = SwapRedBlueRowAvx2;
  kernels.rgbToYuvRows = RgbToYuvRowsAvx2;
}

}  // namespace tessaline
