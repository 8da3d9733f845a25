// SSSE3 rows: mirror, red-blue swap and the colour conversion, with byte
// shuffles in place of the SSE2 shifts.
// Tails: mirror overlap, swap stack, conversion overlap (simd/tails.h).
#define SIMD_ISA_SSSE3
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

// Shuffles that make 48 bytes of output, 16 at a time and each 16 from the
// two 16-byte windows at start and start + 2 of 48 bytes of input: output
// byte i is input byte source(i), taken from the first window when it holds
// it, else from the second (0x80 selects nothing).
struct BlockShuffles {
  alignas(16) int8_t first[48];
  alignas(16) int8_t second[48];
  int start[3];
};

template <typename Source>
constexpr BlockShuffles MakeBlockShuffles(Source source) {
  BlockShuffles s{};
  for (int v = 0; v < 3; ++v) {
    int start = 47;
    for (int i = 16 * v; i < 16 * v + 16; ++i) start = source(i) < start ? source(i) : start;
    s.start[v] = start;
    for (int i = 16 * v; i < 16 * v + 16; ++i) {
      const int at = source(i) - start;
      s.first[i] = static_cast<int8_t>(at < 16 ? at : -128);
      s.second[i] = static_cast<int8_t>(at < 16 ? -128 : at - 2);
    }
  }
  return s;
}

// 16 pixels reversed: output pixel p is input pixel 15 - p.
constexpr BlockShuffles kMirror = MakeBlockShuffles([](int i) { return 3 * (15 - i / 3) + i % 3; });
// Bytes 0 and 2 of 16 pixels exchanged.
constexpr BlockShuffles kSwap = MakeBlockShuffles([](int i) {
  return i % 3 == 0 ? i + 2 : i % 3 == 2 ? i - 2 : i;
});

template <int kVector>
__m128i ShuffleVector(const uint8_t* in, const BlockShuffles& s) {
  const __m128i first = Load16(s.first + 16 * kVector);
  const __m128i second = Load16(s.second + 16 * kVector);
  return _mm_or_si128(_mm_shuffle_epi8(Load16(in + s.start[kVector]), first),
                      _mm_shuffle_epi8(Load16(in + s.start[kVector] + 2), second));
}

// The 48 bytes at out from the 48 at in. Every load comes before the first
// store, so out may be in, and the stores are 16 bytes apart: overlapping or
// misaligned stores cost more than the loads saved.
template <void (*kStore)(uint8_t*, __m128i)>
void ShuffleBlock(const uint8_t* in, uint8_t* out, const BlockShuffles& s) {
  const __m128i v0 = ShuffleVector<0>(in, s);
  const __m128i v1 = ShuffleVector<1>(in, s);
  const __m128i v2 = ShuffleVector<2>(in, s);
  kStore(out, v0);
  kStore(out + 16, v1);
  kStore(out + 32, v2);
}

template <void (*kStore)(uint8_t*, __m128i)>
int MirrorBlocks(const uint8_t* src, uint8_t* dst, int width) {
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    ShuffleBlock<kStore>(src + 3 * (width - 16 - x), dst + 3 * x, kMirror);
  }
  return x;
}

// 16 pixels a step, streamed when asked and the row starts 16-byte aligned.
void MirrorRowSsse3(const uint8_t* src, uint8_t* dst, int width, bool stream) {
  if (width < 16) {
    // The pixels at the end of a block, whose mirror starts with them.
    alignas(16) uint8_t in[48] = {};
    alignas(16) uint8_t out[48];
    const size_t bytes = 3 * static_cast<size_t>(width);
    std::memcpy(in + 48 - bytes, src, bytes);
    ShuffleBlock<StoreCached>(in, out, kMirror);
    std::memcpy(dst, out, bytes);
    return;
  }
  int x;
  if (stream && reinterpret_cast<uintptr_t>(dst) % 16 == 0) {
    x = MirrorBlocks<StoreStreamed>(src, dst, width);
    _mm_sfence();
  } else {
    x = MirrorBlocks<StoreCached>(src, dst, width);
  }
  // The last 16 pixels of dst are the first 16 of src, reversed.
  if (x < width) ShuffleBlock<StoreCached>(src, dst + 3 * (width - 16), kMirror);
}

void SwapSixteen(uint8_t* p) {
  ShuffleBlock<StoreCached>(p, p, kSwap);
}

void SwapRedBlueRowSsse3(uint8_t* row, int width) {
  StepsInPlaceThroughStack<48>(row, 3 * width, SwapSixteen);
}

// Words (red, green) and (blue, 0) of the four pixels starting kSkip bytes
// into the 16 bytes at p.
struct FourPixels {
  __m128i redGreen;
  __m128i blue;
};

template <int kSkip>
FourPixels LoadFour(const uint8_t* p) {
  using S = FourPixelShuffles<kSkip>;
  const __m128i v = Load16(p);
  return {_mm_shuffle_epi8(v, S::RedGreen()), _mm_shuffle_epi8(v, S::Blue())};
}

__m128i Luma(const FourPixels& px) {
  return Weigh(px.redGreen, px.blue, kYR, kYG, kYB, kYBias, kColourShift);
}

// Y of groups a and b (eight pixels) of both rows as words, and the Cb and
// Cr of their four 2 x 2 blocks as 32-bit lanes.
struct EightPixels {
  __m128i luma0, luma1, cb, cr;
};

EightPixels YuvEight(const FourPixels& topA, const FourPixels& topB, const FourPixels& bottomA,
                     const FourPixels& bottomB) {
  const __m128i redGreen = PairSums(_mm_add_epi16(topA.redGreen, bottomA.redGreen),
                                    _mm_add_epi16(topB.redGreen, bottomB.redGreen));
  const __m128i blue =
      PairSums(_mm_add_epi16(topA.blue, bottomA.blue), _mm_add_epi16(topB.blue, bottomB.blue));
  return {_mm_packs_epi32(Luma(topA), Luma(topB)), _mm_packs_epi32(Luma(bottomA), Luma(bottomB)),
          Weigh(redGreen, blue, kUR, kUG, kUB, kChromaBias, kChromaShift),
          Weigh(redGreen, blue, kVR, kVG, kVB, kChromaBias, kChromaShift)};
}

// 16 pixels of both rows: their Y samples and the Cb and Cr of their 8
// blocks. The last group of a row is read from the 16 bytes that end with
// its last pixel, so nothing past the 48 bytes is read.
void YuvSixteen(const uint8_t* rgb0, const uint8_t* rgb1, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v) {
  const EightPixels left =
      YuvEight(LoadFour<0>(rgb0), LoadFour<0>(rgb0 + 12), LoadFour<0>(rgb1), LoadFour<0>(rgb1 + 12));
  const EightPixels right = YuvEight(LoadFour<0>(rgb0 + 24), LoadFour<4>(rgb0 + 32), LoadFour<0>(rgb1 + 24),
                                     LoadFour<4>(rgb1 + 32));
  Store16(y0, _mm_packus_epi16(left.luma0, right.luma0));
  Store16(y1, _mm_packus_epi16(left.luma1, right.luma1));
  const __m128i uv = _mm_packus_epi16(_mm_packs_epi32(left.cb, right.cb), _mm_packs_epi32(left.cr, right.cr));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(u), uv);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(v), _mm_srli_si128(uv, 8));
}

void RgbToYuvRowsSsse3(const uint8_t* rgb0, const uint8_t* rgb1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                       uint8_t* v, int width) {
  ConvertRowPairInBlocks<16>(rgb0, rgb1, y0, y1, u, v, width, YuvSixteen);
}

}  // namespace
}  // namespace SIMD_ISA_NAMESPACE

void AddSsse3Rows(Kernels& kernels) {
  using namespace SIMD_ISA_NAMESPACE;
  kernels.mirrorRow = MirrorRowSsse3;
  kernels.swapRedBlueRow = SwapRedBlueRowSsse3;
  kernels.rgbToYuvRows = RgbToYuvRowsSsse3;
}

}  // namespace tessaline
