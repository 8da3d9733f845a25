// AVX-512 rows (F, BW, VL): the red-blue swap and the colour conversion on
// 64-byte vectors. Byte shuffles act within 16-byte lanes, so a conversion
// vector holds four groups of pixels, one per lane.
// Tails: swap stack, conversion overlap (simd/tails.h).
#define SIMD_ISA_AVX512
#include "simd/tails.h"
#include "simd_helpers.h"
#include "simd_rows.h"
#include "yuv_avx512.h"
#include "yuv_row_blocks.h"

namespace tessaline {
namespace SIMD_ISA_NAMESPACE {
namespace {

using simd::SIMD_ISA_NAMESPACE::StepsInPlaceThroughStack;

struct WordIndices {
  alignas(64) uint16_t word[32];
};

// Permutes of words across two vectors a, b: the 64 bytes from byte 2 of a
// on, and those from 2 bytes before b.
constexpr WordIndices ShiftIndices(int by) {
  WordIndices indices{};
  for (int i = 0; i < 32; ++i) indices.word[i] = static_cast<uint16_t>(i + by + 32);
  return indices;
}
constexpr WordIndices kNextWords = ShiftIndices(1 - 32);
constexpr WordIndices kPreviousWords = ShiftIndices(-1);

// The bytes of the 64 at offset first in a row that come from 2 bytes on
// (c 0, a pixel's first byte) or 2 bytes back (c 2, its last).
constexpr uint64_t SwapBytes(int first, int c) {
  uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) mask |= (first + i) % 3 == c ? uint64_t{1} << i : 0;
  return mask;
}

// 64 pixels: each 64 bytes blended from themselves and the same bytes moved
// 2 on and 2 back, which word permutes make from the block's three vectors.
// Every load comes before the first store, so block may be the row, and no
// load reads what the block before stored (it would wait on the store).
void SwapSixtyFour(uint8_t* block) {
  const __m512i a0 = Load64(block), a1 = Load64(block + 64), a2 = Load64(block + 128);
  const __m512i next = Load64(kNextWords.word), previous = Load64(kPreviousWords.word);
  // Bytes the blends do not take are left as the permutes give them.
  const auto swapped = [](__m512i self, __m512i fromNext, __m512i fromPrevious, __mmask64 next,
                          __mmask64 back) {
    return _mm512_mask_blend_epi8(back, _mm512_mask_blend_epi8(next, self, fromNext), fromPrevious);
  };
  constexpr __mmask64 kNext0 = SwapBytes(0, 0), kNext1 = SwapBytes(64, 0), kNext2 = SwapBytes(128, 0);
  constexpr __mmask64 kBack0 = SwapBytes(0, 2), kBack1 = SwapBytes(64, 2), kBack2 = SwapBytes(128, 2);
  const __m512i out0 = swapped(a0, _mm512_permutex2var_epi16(a0, next, a1),
                               _mm512_permutex2var_epi16(a0, previous, a0), kNext0, kBack0);
  const __m512i out1 = swapped(a1, _mm512_permutex2var_epi16(a1, next, a2),
                               _mm512_permutex2var_epi16(a0, previous, a1), kNext1, kBack1);
  const __m512i out2 = swapped(a2, _mm512_permutex2var_epi16(a2, next, a2),
                               _mm512_permutex2var_epi16(a1, previous, a2), kNext2, kBack2);
  Store64(block, out0);
  Store64(block + 64, out1);
  Store64(block + 128, out2);
}

void SwapRedBlueRowAvx512(uint8_t* row, int width) {
  StepsInPlaceThroughStack<192>(row, 3 * width, SwapSixtyFour);
}

// Vector k of a 64-pixel step: group k (pixels 4k..4k+3) of each 16-pixel
// lane. The last group is read from the 16 bytes that end with its last
// pixel, so a step reads nothing past its 192 bytes.
struct LaneGroups {
  template <int kGroup>
  static SixteenPixels Load(const uint8_t* p) {
    constexpr int kStart = kGroup < 3 ? 12 * kGroup : 32;
    using S = FourPixelShuffles<(kGroup < 3 ? 0 : 4)>;
    const __m512i v = LoadFourLanes(p + kStart, p + 48 + kStart, p + 96 + kStart, p + 144 + kStart);
    return {_mm512_shuffle_epi8(v, EveryLane(S::RedGreen())), _mm512_shuffle_epi8(v, EveryLane(S::Blue()))};
  }
  // Lane i already holds pixels 16i..16i+15.
  static __m512i OrderLuma(__m512i luma) { return luma; }
  // Lane i holds Cb 8i..8i+7, then Cr 8i..8i+7: Cb to the low half, Cr high.
  static __m512i OrderChroma(__m512i uv) {
    return _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), uv);
  }
};

void RgbToYuvRowsAvx512(const uint8_t* rgb0, const uint8_t* rgb1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                        uint8_t* v, int width) {
  ConvertRowPairInBlocks<64>(rgb0, rgb1, y0, y1, u, v, width, YuvSixtyFour<LaneGroups>);
}

}  // namespace
}  // namespace SIMD_ISA_NAMESPACE

void AddAvx512Rows(Kernels& kernels) {
  using namespace SIMD_ISA_NAMESPACE;
  kernels.swapRedBlueRow = SwapRedBlueRowAvx512;
  kernels.rgbToYuvRows = RgbToYuvRowsAvx512;
}

}  // namespace tessaline
