// AVX2 rows: 32 pixels a block, the SSE2 rows' arithmetic in 256-bit
// vectors. Unpacks work within 128-bit halves: pixels 0-7 and 16-23 travel
// in the low unpack, 8-15 and 24-31 in the high one, and the chroma terms
// are laid out to match. Blocks overlap at the end of a row (row_blocks.h).
#define SIMD_ISA_AVX2
#include <immintrin.h>

#include "display/colour_tables.h"
#include "display/horizontal_passes.h"
#include "display/row_blocks.h"
#include "display/rows.h"

namespace dravik::display {
namespace SIMD_ISA_NAMESPACE {
namespace {

__m256i Load(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
__m128i Load16(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
void Store(uint8_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
void Store16(uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Chroma terms of 32 pixels, in the lanes of the low and high unpacks.
struct Terms {
  __m256i redLo, redHi, greenLo, greenHi, blueLo, blueHi;
};

struct Terms16 {
  __m256i red, green, blue;
};

Terms16 TermsOf(__m256i u16, __m256i v16) {
  const __m256i bias = _mm256_set1_epi16(128);
  u16 = _mm256_sub_epi16(u16, bias);
  v16 = _mm256_sub_epi16(v16, bias);
  return {_mm256_mullo_epi16(v16, _mm256_set1_epi16(kRedFromCr)),
          _mm256_add_epi16(_mm256_mullo_epi16(u16, _mm256_set1_epi16(kGreenFromCb)),
                           _mm256_mullo_epi16(v16, _mm256_set1_epi16(kGreenFromCr))),
          _mm256_mullo_epi16(u16, _mm256_set1_epi16(kBlueFromCb))};
}

// 16 chroma samples, each serving two neighbouring pixels: samples 0-7 in
// the low half, 8-15 in the high one.
Terms PairTerms(const uint8_t* u, const uint8_t* v) {
  const Terms16 t = TermsOf(_mm256_cvtepu8_epi16(Load16(u)), _mm256_cvtepu8_epi16(Load16(v)));
  return {_mm256_unpacklo_epi16(t.red, t.red),     _mm256_unpackhi_epi16(t.red, t.red),
          _mm256_unpacklo_epi16(t.green, t.green), _mm256_unpackhi_epi16(t.green, t.green),
          _mm256_unpacklo_epi16(t.blue, t.blue),   _mm256_unpackhi_epi16(t.blue, t.blue)};
}

struct Channels {
  __m256i r, g, b;  // 32 bytes each, in pixel order
};

__m256i Channel(__m256i lumaLo, __m256i lumaHi, __m256i termLo, __m256i termHi) {
  return _mm256_packus_epi16(_mm256_srai_epi16(_mm256_adds_epi16(lumaLo, termLo), kFractionBits),
                             _mm256_srai_epi16(_mm256_adds_epi16(lumaHi, termHi), kFractionBits));
}

Channels Pixels(const uint8_t* y, const Terms& t) {
  const __m256i yv = Load(y);
  const __m256i scale = _mm256_set1_epi16(static_cast<int16_t>(kLumaScale));
  const __m256i bias = _mm256_set1_epi16(kLumaBias);
  const __m256i lo = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(yv, yv), scale), bias);
  const __m256i hi = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpackhi_epi8(yv, yv), scale), bias);
  return {Channel(lo, hi, t.redLo, t.redHi), Channel(lo, hi, t.greenLo, t.greenHi),
          Channel(lo, hi, t.blueLo, t.blueHi)};
}

// The low unpack holds pixels 0-7 | 16-23, the high one 8-15 | 24-31: two
// vectors of pixels in order.
void InOrder(__m256i lo, __m256i hi, __m256i* first, __m256i* second) {
  *first = _mm256_permute2x128_si256(lo, hi, 0x20);
  *second = _mm256_permute2x128_si256(lo, hi, 0x31);
}

template <Format F>
void Write(const Channels& c, uint8_t* d) {
  if constexpr (F == Format::kBgra32 || F == Format::kRgba32 || F == Format::kBgr24) {
    const __m256i first = F == Format::kRgba32 ? c.r : c.b;
    const __m256i third = F == Format::kRgba32 ? c.b : c.r;
    const __m256i alpha = _mm256_set1_epi8(static_cast<char>(0xFF));
    const __m256i fgLo = _mm256_unpacklo_epi8(first, c.g), fgHi = _mm256_unpackhi_epi8(first, c.g);
    const __m256i taLo = _mm256_unpacklo_epi8(third, alpha), taHi = _mm256_unpackhi_epi8(third, alpha);
    // Pixels 0-3 | 16-19, 4-7 | 20-23, 8-11 | 24-27, 12-15 | 28-31.
    const __m256i q0 = _mm256_unpacklo_epi16(fgLo, taLo), q1 = _mm256_unpackhi_epi16(fgLo, taLo);
    const __m256i q2 = _mm256_unpacklo_epi16(fgHi, taHi), q3 = _mm256_unpackhi_epi16(fgHi, taHi);
    __m256i p0, p1, p2, p3;
    InOrder(q0, q1, &p0, &p2);
    InOrder(q2, q3, &p1, &p3);
    if constexpr (F == Format::kBgr24) {
      // Each 8 pixels to 24 bytes at the bottom of the vector: 12 in each
      // half, then the halves joined. The first three stores overlap the
      // next one's bytes; the last writes exactly its 24.
      const __m256i drop = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2,
                                            4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
      const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
      const auto pack = [&](__m256i pixels) {
        return _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(pixels, drop), join);
      };
      Store(d, pack(p0));
      Store(d + 24, pack(p1));
      Store(d + 48, pack(p2));
      const __m256i last = pack(p3);
      Store16(d + 72, _mm256_castsi256_si128(last));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 88), _mm256_extracti128_si256(last, 1));
    } else {
      Store(d, p0);
      Store(d + 32, p1);
      Store(d + 64, p2);
      Store(d + 96, p3);
    }
  } else {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i redTop = _mm256_set1_epi16(static_cast<int16_t>(0xF800));
    const __m256i greenBits = _mm256_set1_epi16(F == Format::kRgb565 ? 0xFC : 0xF8);
    constexpr int kGreenShift = F == Format::kRgb565 ? 3 : 2;
    constexpr int kRedShift = F == Format::kRgb565 ? 0 : 1;
    const auto words = [&](__m256i r, __m256i g, __m256i b) {
      const __m256i red = _mm256_srli_epi16(_mm256_and_si256(r, redTop), kRedShift);
      const __m256i green = _mm256_slli_epi16(_mm256_and_si256(g, greenBits), kGreenShift);
      return _mm256_or_si256(_mm256_or_si256(red, green), _mm256_srli_epi16(b, 3));
    };
    const __m256i lo = words(_mm256_unpacklo_epi8(zero, c.r), _mm256_unpacklo_epi8(c.g, zero),
                             _mm256_unpacklo_epi8(c.b, zero));
    const __m256i hi = words(_mm256_unpackhi_epi8(zero, c.r), _mm256_unpackhi_epi8(c.g, zero),
                             _mm256_unpackhi_epi8(c.b, zero));
    __m256i first, second;
    InOrder(lo, hi, &first, &second);
    Store(d, first);
    Store(d + 32, second);
  }
}

template <Format F>
void PairRowAvx2(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* d0,
                 uint8_t* d1, int width) {
  PairRowInBlocks<F, 32>(y0, y1, u, v, d0, d1, width, [&](int x) {
    const Terms t = PairTerms(u + x / 2, v + x / 2);
    Write<F>(Pixels(y0 + x, t), d0 + BytesPerPixel(F) * x);
    Write<F>(Pixels(y1 + x, t), d1 + BytesPerPixel(F) * x);
  });
}

// Palette cells of 16 pixels from their samples in 16-bit lanes: the luma
// cell in the top 6 bits, then 5 of Cb and 5 of Cr.
__m256i ChromaCells(__m256i u16, __m256i v16) {
  return _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(u16, _mm256_set1_epi16(0xF8)), 2),
                         _mm256_srli_epi16(v16, 3));
}
// y x 256 in each lane.
__m256i Cells(__m256i yHigh, __m256i chroma) {
  return _mm256_or_si256(_mm256_and_si256(yHigh, _mm256_set1_epi16(static_cast<int16_t>(0xFC00))), chroma);
}

void StoreCells(uint16_t* cells, __m256i first, __m256i second) {
  Store(reinterpret_cast<uint8_t*>(cells), first);
  Store(reinterpret_cast<uint8_t*>(cells + 16), second);
}

void PalettePairRow(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* d0,
                    uint8_t* d1, int width) {
  const uint8_t* nearest = Palette().nearest;
  PairRowInBlocks<Format::kPalette8, 32>(y0, y1, u, v, d0, d1, width, [&](int x) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c =
        ChromaCells(_mm256_cvtepu8_epi16(Load16(u + x / 2)), _mm256_cvtepu8_epi16(Load16(v + x / 2)));
    // Like the luma unpacks: pixels 0-7 | 16-23 and 8-15 | 24-31.
    const __m256i cLo = _mm256_unpacklo_epi16(c, c), cHi = _mm256_unpackhi_epi16(c, c);
    alignas(32) uint16_t cells[32];
    for (int r = 0; r < 2; ++r) {
      const __m256i yv = Load((r ? y1 : y0) + x);
      __m256i first, second;
      InOrder(Cells(_mm256_unpacklo_epi8(zero, yv), cLo), Cells(_mm256_unpackhi_epi8(zero, yv), cHi), &first,
              &second);
      StoreCells(cells, first, second);
      PaletteEntries<32>(nearest, cells, (r ? d1 : d0) + x);
    }
  });
}

__m256i Load16(const int16_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// 16 samples of one plane, in order: (wn x near + wf x far + half) >> kShift.
template <int kShift>
__m256i Blend(const int16_t* near, const int16_t* far, __m256i wn, __m256i wf) {
  const __m256i sum =
      _mm256_add_epi16(_mm256_mullo_epi16(Load16(near), wn), _mm256_mullo_epi16(Load16(far), wf));
  return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(1 << (kShift - 1))), kShift);
}

__m256i LumaTerm(__m256i y) {
  const __m256i both = _mm256_or_si256(y, _mm256_slli_epi16(y, 8));
  return _mm256_add_epi16(_mm256_mulhi_epu16(both, _mm256_set1_epi16(static_cast<int16_t>(kLumaScale))),
                          _mm256_set1_epi16(kLumaBias));
}

// Samples 0-15 in lo and 16-31 in hi, packed within halves, then put back
// in order.
__m256i OrderedChannel(__m256i lumaLo, __m256i lumaHi, __m256i termLo, __m256i termHi) {
  return _mm256_permute4x64_epi64(Channel(lumaLo, lumaHi, termLo, termHi), 0xD8);
}

template <Format F>
void DoubledRowAvx2(const Interpolated& in, uint8_t* d, int width) {
  const __m256i yn = _mm256_set1_epi16(static_cast<int16_t>(in.yWeight));
  const __m256i yf = _mm256_set1_epi16(static_cast<int16_t>(4 - in.yWeight));
  const __m256i cn = _mm256_set1_epi16(static_cast<int16_t>(in.chromaWeight));
  const __m256i cf = _mm256_set1_epi16(static_cast<int16_t>(8 - in.chromaWeight));
  DoubledRowInBlocks<F, 32>(in, d, width, [&](int x) {
    const __m256i lo = LumaTerm(Blend<4>(in.yNear + x, in.yFar + x, yn, yf));
    const __m256i hi = LumaTerm(Blend<4>(in.yNear + x + 16, in.yFar + x + 16, yn, yf));
    const Terms16 t0 =
        TermsOf(Blend<6>(in.uNear + x, in.uFar + x, cn, cf), Blend<6>(in.vNear + x, in.vFar + x, cn, cf));
    const Terms16 t1 = TermsOf(Blend<6>(in.uNear + x + 16, in.uFar + x + 16, cn, cf),
                               Blend<6>(in.vNear + x + 16, in.vFar + x + 16, cn, cf));
    const Channels c{OrderedChannel(lo, hi, t0.red, t1.red), OrderedChannel(lo, hi, t0.green, t1.green),
                     OrderedChannel(lo, hi, t0.blue, t1.blue)};
    Write<F>(c, d + BytesPerPixel(F) * x);
  });
}

void PaletteDoubledRow(const Interpolated& in, uint8_t* d, int width) {
  const uint8_t* nearest = Palette().nearest;
  const __m256i yn = _mm256_set1_epi16(static_cast<int16_t>(in.yWeight));
  const __m256i yf = _mm256_set1_epi16(static_cast<int16_t>(4 - in.yWeight));
  const __m256i cn = _mm256_set1_epi16(static_cast<int16_t>(in.chromaWeight));
  const __m256i cf = _mm256_set1_epi16(static_cast<int16_t>(8 - in.chromaWeight));
  DoubledRowInBlocks<Format::kPalette8, 32>(in, d, width, [&](int x) {
    const auto half = [&](int h) {
      const __m256i y = Blend<4>(in.yNear + x + h, in.yFar + x + h, yn, yf);
      return Cells(_mm256_slli_epi16(y, 8), ChromaCells(Blend<6>(in.uNear + x + h, in.uFar + x + h, cn, cf),
                                                        Blend<6>(in.vNear + x + h, in.vFar + x + h, cn, cf)));
    };
    alignas(32) uint16_t cells[32];
    StoreCells(cells, half(0), half(16));
    PaletteEntries<32>(nearest, cells, d + x);
  });
}

template <Format F>
void Add(Rows& rows) {
  rows.pair[static_cast<int>(F)] = PairRowAvx2<F>;
  rows.doubled[static_cast<int>(F)] = DoubledRowAvx2<F>;
}

}  // namespace
}  // namespace SIMD_ISA_NAMESPACE

void AddAvx2Rows(Rows& rows) {
  using namespace SIMD_ISA_NAMESPACE;
  Add<Format::kBgra32>(rows);
  Add<Format::kRgba32>(rows);
  Add<Format::kBgr24>(rows);
  Add<Format::kRgb565>(rows);
  Add<Format::kRgb555>(rows);
  rows.pair[static_cast<int>(Format::kPalette8)] = PalettePairRow;
  rows.doubled[static_cast<int>(Format::kPalette8)] = PaletteDoubledRow;
  // The plain loops, vectorised for AVX2 by the compiler.
  rows.doubleLuma = DoubleLumaPass;
  rows.quadrupleChroma = QuadrupleChromaPass;
}

}  // namespace dravik::display
