// AVX2 rows: 32 pixels a block, the SSE2 rows' arithmetic in 256-bit
// vectors. Unpacks work within 128-bit halves: pixels 0-7 and 16-23 travel
// in the low unpack, 8-15 and 24-31 in the high one, and the chroma terms
// are laid out to match. Blocks overlap at the end of a row (row_blocks.h).
#define SIMD_ISA_AVX2
#include "display/colour_tables.h"
#include "display/row_blocks.h"
#include "display/rows.h"
#include "simd/intrinsics.h"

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

// Palette cells (PaletteCell's numbers) of 16 pixels from their samples in
// 16-bit lanes: 5 bits of Cb, 5 of Cr, then the 6 of the luma cell.
__m256i ChromaCells(__m256i u16, __m256i v16) {
  const __m256i top = _mm256_set1_epi16(0xF8);
  return _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(u16, top), 8),
                         _mm256_slli_epi16(_mm256_and_si256(v16, top), 3));
}
__m256i Cells(__m256i y16, __m256i chroma) {
  return _mm256_or_si256(_mm256_srli_epi16(y16, 2), chroma);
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
      InOrder(Cells(_mm256_unpacklo_epi8(yv, zero), cLo), Cells(_mm256_unpackhi_epi8(yv, zero), cHi), &first,
              &second);
      StoreCells(cells, first, second);
      PaletteEntries<32>(nearest, cells, (r ? d1 : d0) + x);
    }
  });
}

__m256i Load16(const int16_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
__m128i Load8(const int16_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The luma of 32 output columns from the 16 sources at y + 1 (y the one
// before): in the lanes of the low and high unpacks, like Pixels' luma.
[[gnu::always_inline]] inline void DoubledLuma(const int16_t* y, __m256i* lo, __m256i* hi) {
  const __m256i left = Load16(y), centre = Load16(y + 1), right = Load16(y + 2);
  // 3c carries the rounding.
  const __m256i centre3 =
      _mm256_add_epi16(_mm256_add_epi16(centre, centre), _mm256_add_epi16(centre, _mm256_set1_epi16(8)));
  const __m256i even = _mm256_srli_epi16(_mm256_add_epi16(centre3, left), 4);
  const __m256i odd = _mm256_srli_epi16(_mm256_add_epi16(centre3, right), 4);
  *lo = _mm256_unpacklo_epi16(even, odd);
  *hi = _mm256_unpackhi_epi16(even, odd);
}

// Cb and Cr of 32 output columns from the 8 sources of each at u + 1 and
// v + 1, in the lanes of the low and high unpacks.
struct DoubledChroma {
  __m256i uLo, uHi, vLo, vHi;
};

// Inlined: its four vectors stay in registers.
[[gnu::always_inline]] inline DoubledChroma DoubledChromaOf(const int16_t* u, const int16_t* v) {
  // Cb in the low half, Cr in the high one.
  const auto both = [&](int o) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(Load8(u + o)), Load8(v + o), 1);
  };
  const __m256i left = both(0), centre = both(1), right = both(2);
  // 5c + 3l, 7c + l, 7c + r and 5c + 3r as 8c less or plus one and three
  // differences, 8c carrying the rounding.
  const __m256i centre8 = _mm256_add_epi16(_mm256_slli_epi16(centre, 3), _mm256_set1_epi16(32));
  const __m256i toLeft = _mm256_sub_epi16(centre, left), toRight = _mm256_sub_epi16(right, centre);
  const __m256i s1 = _mm256_sub_epi16(centre8, toLeft), s2 = _mm256_add_epi16(centre8, toRight);
  const __m256i s0 = _mm256_sub_epi16(s1, _mm256_add_epi16(toLeft, toLeft));
  const __m256i s3 = _mm256_add_epi16(s2, _mm256_add_epi16(toRight, toRight));
  const __m256i p0 = _mm256_srli_epi16(s0, 6), p1 = _mm256_srli_epi16(s1, 6);
  const __m256i p2 = _mm256_srli_epi16(s2, 6), p3 = _mm256_srli_epi16(s3, 6);
  const __m256i a = _mm256_unpacklo_epi16(p0, p1), b = _mm256_unpackhi_epi16(p0, p1);
  const __m256i c = _mm256_unpacklo_epi16(p2, p3), d = _mm256_unpackhi_epi16(p2, p3);
  // Columns 0-7, 8-15, 16-23, 24-31 of each plane.
  const __m256i q0 = _mm256_unpacklo_epi32(a, c), q1 = _mm256_unpackhi_epi32(a, c);
  const __m256i q2 = _mm256_unpacklo_epi32(b, d), q3 = _mm256_unpackhi_epi32(b, d);
  return {_mm256_permute2x128_si256(q0, q2, 0x20), _mm256_permute2x128_si256(q1, q3, 0x20),
          _mm256_permute2x128_si256(q0, q2, 0x31), _mm256_permute2x128_si256(q1, q3, 0x31)};
}

__m256i LumaTerm(__m256i y) {
  const __m256i both = _mm256_or_si256(y, _mm256_slli_epi16(y, 8));
  return _mm256_add_epi16(_mm256_mulhi_epu16(both, _mm256_set1_epi16(static_cast<int16_t>(kLumaScale))),
                          _mm256_set1_epi16(kLumaBias));
}

template <Format F>
void DoubledRowAvx2(const DoubledSource& s, uint8_t* d) {
  DoubledRowInStrips<F, 32>(s, d, [&](const DoubledStrip& strip, int x, uint8_t* out) {
    __m256i yLo, yHi;
    DoubledLuma(strip.y + x / 2, &yLo, &yHi);
    const DoubledChroma c = DoubledChromaOf(strip.u + x / 4, strip.v + x / 4);
    const __m256i lo = LumaTerm(yLo), hi = LumaTerm(yHi);
    const Terms16 t0 = TermsOf(c.uLo, c.vLo), t1 = TermsOf(c.uHi, c.vHi);
    const Channels pixels{Channel(lo, hi, t0.red, t1.red), Channel(lo, hi, t0.green, t1.green),
                          Channel(lo, hi, t0.blue, t1.blue)};
    Write<F>(pixels, out);
  });
}

void PaletteDoubledRow(const DoubledSource& s, uint8_t* d) {
  const uint8_t* nearest = Palette().nearest;
  DoubledRowInStrips<Format::kPalette8, 32>(s, d, [&](const DoubledStrip& strip, int x, uint8_t* out) {
    __m256i yLo, yHi;
    DoubledLuma(strip.y + x / 2, &yLo, &yHi);
    const DoubledChroma c = DoubledChromaOf(strip.u + x / 4, strip.v + x / 4);
    __m256i first, second;
    InOrder(Cells(yLo, ChromaCells(c.uLo, c.vLo)), Cells(yHi, ChromaCells(c.uHi, c.vHi)), &first, &second);
    alignas(32) uint16_t cells[32];
    StoreCells(cells, first, second);
    PaletteEntries<32>(nearest, cells, out);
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
}

}  // namespace dravik::display
