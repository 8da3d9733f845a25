// AVX-512 VBMI rows: the red-blue swap and the colour conversion with byte
// permutes across the whole 64-byte vector, which take 16 pixels apart in
// one step where the lane shuffles of the avx512 rows need four loads.
// Tails: swap mask, conversion overlap (simd/tails.h).
#define SIMD_ISA_AVX512VBMI
#include "simd/tails.h"
#include "simd_helpers.h"
#include "simd_rows.h"
#include "yuv_avx512.h"
#include "yuv_row_blocks.h"

namespace tessaline {
namespace SIMD_ISA_NAMESPACE {
namespace {

using simd::SIMD_ISA_NAMESPACE::StepsMasked;

struct Indices {
  alignas(64) uint8_t byte[64];
};

template <typename Source>
constexpr Indices MakeIndices(Source source) {
  Indices indices{};
  for (int i = 0; i < 64; ++i) indices.byte[i] = static_cast<uint8_t>(source(i));
  return indices;
}

// Bytes 0 and 2 of 21 pixels exchanged; byte 63 stays.
constexpr Indices kSwap = MakeIndices([](int i) {
  return i == 63 ? i : i % 3 == 0 ? i + 2 : i % 3 == 2 ? i - 2 : i;
});

// Where byte i of a swapped row comes from.
constexpr int SwapSource(int i) {
  return i % 3 == 0 ? i + 2 : i % 3 == 2 ? i - 2 : i;
}

// Byte i of bytes [first, first + 64) of a swapped 192-byte block, from the
// 64 bytes at a or the 64 at b (offsets in the block) of the bytes before.
constexpr Indices SwapFrom(int first, int a, int b) {
  Indices indices{};
  for (int i = 0; i < 64; ++i) {
    const int from = SwapSource(first + i);
    indices.byte[i] = static_cast<uint8_t>(from >= a && from < a + 64 ? from - a : 64 + from - b);
  }
  return indices;
}
constexpr Indices kSwap0 = SwapFrom(0, 0, 64);
constexpr Indices kSwap1 = SwapFrom(64, 60, 68);
constexpr Indices kSwap2 = SwapFrom(128, 64, 128);

// 64 pixels a block, each 64 bytes of it permuted from two windows of the
// block's bytes; every load of a block comes before its stores, and none
// reads what a block before stored, which would wait on the store. The rest,
// 21 pixels at a time under masks.
void SwapRedBlueRowAvx512Vbmi(uint8_t* row, int width) {
  const __m512i swap0 = Load64(kSwap0.byte), swap1 = Load64(kSwap1.byte), swap2 = Load64(kSwap2.byte);
  int x = 0;
  for (; x + 64 <= width; x += 64) {
    uint8_t* p = row + 3 * x;
    const __m512i a0 = Load64(p), a1 = Load64(p + 64), a2 = Load64(p + 128);
    const __m512i from60 = _mm512_alignr_epi32(a1, a0, 15), from68 = _mm512_alignr_epi32(a2, a1, 1);
    Store64(p, _mm512_permutex2var_epi8(a0, swap0, a1));
    Store64(p + 64, _mm512_permutex2var_epi8(from60, swap1, from68));
    Store64(p + 128, _mm512_permutex2var_epi8(a1, swap2, a2));
  }
  const __m512i swap = Load64(kSwap.byte);
  StepsMasked<21>(width - x, [row, x, swap](int rest, int n) {
    uint8_t* p = row + 3 * (x + rest);
    const __mmask64 bytes = FirstBytes(3 * n);
    _mm512_mask_storeu_epi8(p, bytes, _mm512_permutexvar_epi8(swap, _mm512_maskz_loadu_epi8(bytes, p)));
  });
}

// Words (red, green) and (blue, 0) of 16 pixels from the 64 bytes that hold
// them kSkip bytes in; the bytes of the zero halves are masked off.
template <int kSkip>
constexpr Indices kRedGreen = MakeIndices([](int i) { return kSkip + 3 * (i / 4) + (i % 4) / 2; });
template <int kSkip>
constexpr Indices kBlue = MakeIndices([](int i) { return kSkip + 3 * (i / 4) + 2; });
constexpr __mmask64 kRedGreenBytes = 0x5555555555555555u;
constexpr __mmask64 kBlueBytes = 0x1111111111111111u;

// The order of OrderChroma: for each output word, the word it takes.
constexpr Indices MakeChromaOrder() {
  Indices words{};
  for (int q = 0; q < 32; ++q) {
    const int pair = q % 16;
    const int word = 8 * (pair % 4) + (q < 16 ? 0 : 4) + pair / 4;
    words.byte[2 * q] = static_cast<uint8_t>(word);
    words.byte[2 * q + 1] = 0;
  }
  return words;
}
constexpr Indices kChromaOrder = MakeChromaOrder();

// Vector k of a 64-pixel step: pixels 16k..16k+15, in order. The last is
// read from the 64 bytes that end with its last pixel, so a step reads
// nothing past its 192 bytes.
struct WholeVectors {
  template <int kVector>
  static SixteenPixels Load(const uint8_t* p) {
    constexpr int kStart = kVector < 3 ? 48 * kVector : 128;
    constexpr int kSkip = 48 * kVector - kStart;
    const __m512i bytes = Load64(p + kStart);
    return {_mm512_maskz_permutexvar_epi8(kRedGreenBytes, Load64(kRedGreen<kSkip>.byte), bytes),
            _mm512_maskz_permutexvar_epi8(kBlueBytes, Load64(kBlue<kSkip>.byte), bytes)};
  }
  // Lane i holds pixels 4i..4i+3 of each vector k in turn: 32-bit group
  // 4i + k goes to 4k + i.
  static __m512i OrderLuma(__m512i luma) {
    return _mm512_permutexvar_epi32(_mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15),
                                    luma);
  }
  // 16-bit word 8i + r of lane i holds the Cb of blocks 8r + 2i and
  // 8r + 2i + 1, word 8i + 4 + r their Cr: Cb pairs in order to the low
  // half, Cr pairs to the high.
  static __m512i OrderChroma(__m512i uv) { return _mm512_permutexvar_epi16(Load64(kChromaOrder.byte), uv); }
};

void RgbToYuvRowsAvx512Vbmi(const uint8_t* rgb0, const uint8_t* rgb1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                            uint8_t* v, int width) {
  ConvertRowPairInBlocks<64>(rgb0, rgb1, y0, y1, u, v, width, YuvSixtyFour<WholeVectors>);
}

}  // namespace
}  // namespace SIMD_ISA_NAMESPACE

void AddAvx512VbmiRows(Kernels& kernels) {
  using namespace SIMD_ISA_NAMESPACE;
  kernels.swapRedBlueRow = SwapRedBlueRowAvx512Vbmi;
  kernels.rgbToYuvRows = RgbToYuvRowsAvx512Vbmi;
}

}  // namespace tessaline
