// The rows of the 128-bit levels: 16 pixels a block in 16-bit lanes, the
// same sums as the reference tables (saturating adds clamp only sums that
// clamp anyway). rows_sse2.cpp and rows_ssse3.cpp build them, the SSSE3 file
// packing 24-bit pixels with byte shuffles. Blocks overlap at the end of a
// row (row_blocks.h).
#ifndef DRAVIK_DISPLAY_ROWS_128_H
#define DRAVIK_DISPLAY_ROWS_128_H

#include "display/colour_tables.h"
#include "display/row_blocks.h"
#include "display/rows.h"
#include "simd/intrinsics.h"

namespace dravik::display {
namespace SIMD_ISA_NAMESPACE {
namespace {

__m128i Load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
__m128i Load8(const uint8_t* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
void Store(uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Chroma terms of 16 pixels, pixels 0-7 in lo and 8-15 in hi.
struct Terms {
  __m128i redLo, redHi, greenLo, greenHi, blueLo, blueHi;
};

struct Terms8 {
  __m128i red, green, blue;
};

// The terms of 8 chroma samples less 128, each in one 16-bit lane.
Terms8 TermsOfCentred(__m128i u16, __m128i v16) {
  return {_mm_mullo_epi16(v16, _mm_set1_epi16(kRedFromCr)),
          _mm_add_epi16(_mm_mullo_epi16(u16, _mm_set1_epi16(kGreenFromCb)),
                        _mm_mullo_epi16(v16, _mm_set1_epi16(kGreenFromCr))),
          _mm_mullo_epi16(u16, _mm_set1_epi16(kBlueFromCb))};
}

// The terms of 8 chroma samples, each in one 16-bit lane.
Terms8 TermsOf(__m128i u16, __m128i v16) {
  const __m128i bias = _mm_set1_epi16(128);
  return TermsOfCentred(_mm_sub_epi16(u16, bias), _mm_sub_epi16(v16, bias));
}

// 8 chroma samples, each serving two neighbouring pixels.
Terms PairTerms(const uint8_t* u, const uint8_t* v) {
  const __m128i zero = _mm_setzero_si128();
  const Terms8 t = TermsOf(_mm_unpacklo_epi8(Load8(u), zero), _mm_unpacklo_epi8(Load8(v), zero));
  return {_mm_unpacklo_epi16(t.red, t.red),     _mm_unpackhi_epi16(t.red, t.red),
          _mm_unpacklo_epi16(t.green, t.green), _mm_unpackhi_epi16(t.green, t.green),
          _mm_unpacklo_epi16(t.blue, t.blue),   _mm_unpackhi_epi16(t.blue, t.blue)};
}

struct Channels {
  __m128i r, g, b;  // 16 bytes each
};

__m128i Channel(__m128i lumaLo, __m128i lumaHi, __m128i termLo, __m128i termHi) {
  return _mm_packus_epi16(_mm_srai_epi16(_mm_adds_epi16(lumaLo, termLo), kFractionBits),
                          _mm_srai_epi16(_mm_adds_epi16(lumaHi, termHi), kFractionBits));
}

Channels Pixels(const uint8_t* y, const Terms& t) {
  const __m128i yv = Load(y);
  const __m128i scale = _mm_set1_epi16(static_cast<int16_t>(kLumaScale));
  const __m128i bias = _mm_set1_epi16(kLumaBias);
  // y x 257 is y in both bytes of a lane.
  const __m128i lo = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(yv, yv), scale), bias);
  const __m128i hi = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpackhi_epi8(yv, yv), scale), bias);
  return {Channel(lo, hi, t.redLo, t.redHi), Channel(lo, hi, t.greenLo, t.greenHi),
          Channel(lo, hi, t.blueLo, t.blueHi)};
}

// Four pixels of 4 bytes to 12 bytes at the bottom of the vector.
__m128i Pack24(__m128i quad) {
  const __m128i even = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
  const __m128i odd =
      _mm_set_epi32(0x0000FFFF, static_cast<int>(0xFF000000), 0x0000FFFF, static_cast<int>(0xFF000000));
  const __m128i pairs = _mm_or_si128(_mm_and_si128(quad, even), _mm_and_si128(_mm_srli_epi64(quad, 8), odd));
  const __m128i low = _mm_set_epi32(0, 0, 0x0000FFFF, -1);
  return _mm_or_si128(_mm_and_si128(pairs, low), _mm_srli_si128(_mm_andnot_si128(low, pairs), 2));
}

#if defined(__SSSE3__)
// Byte shuffles that put 16 pixels of 3 bytes into 48 bytes, 16 at a time,
// from blue and green interleaved (pixels 0-7 in lo, 8-15 in hi) and red:
// each output vector ORs the shuffles of the sources that hold its bytes.
struct Shuffles24 {
  alignas(16) int8_t blueGreenLo[48];
  alignas(16) int8_t blueGreenHi[48];
  alignas(16) int8_t red[48];
};

constexpr Shuffles24 MakeShuffles24() {
  Shuffles24 s{};
  for (int k = 0; k < 48; ++k) {
    const int pixel = k / 3, channel = k % 3;
    s.blueGreenLo[k] = s.blueGreenHi[k] = s.red[k] = -128;
    if (channel == 2) {
      s.red[k] = static_cast<int8_t>(pixel);
    } else if (pixel < 8) {
      s.blueGreenLo[k] = static_cast<int8_t>(2 * pixel + channel);
    } else {
      s.blueGreenHi[k] = static_cast<int8_t>(2 * (pixel - 8) + channel);
    }
  }
  return s;
}

constexpr Shuffles24 kShuffles24 = MakeShuffles24();

__m128i Shuffle(__m128i v, const int8_t* mask) {
  return _mm_shuffle_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i*>(mask)));
}

void Write24(const Channels& c, uint8_t* d) {
  const Shuffles24& m = kShuffles24;
  const __m128i lo = _mm_unpacklo_epi8(c.b, c.g), hi = _mm_unpackhi_epi8(c.b, c.g);
  Store(d, _mm_or_si128(Shuffle(lo, m.blueGreenLo), Shuffle(c.r, m.red)));
  Store(d + 16, _mm_or_si128(_mm_or_si128(Shuffle(lo, m.blueGreenLo + 16), Shuffle(hi, m.blueGreenHi + 16)),
                             Shuffle(c.r, m.red + 16)));
  Store(d + 32, _mm_or_si128(Shuffle(hi, m.blueGreenHi + 32), Shuffle(c.r, m.red + 32)));
}
#endif

// 16 pixels of the format at d.
template <Format F>
void Write(const Channels& c, uint8_t* d) {
#if defined(__SSSE3__)
  if constexpr (F == Format::kBgr24) return Write24(c, d);
#endif
  if constexpr (F == Format::kBgra32 || F == Format::kRgba32 || F == Format::kBgr24) {
    const __m128i first = F == Format::kRgba32 ? c.r : c.b;
    const __m128i third = F == Format::kRgba32 ? c.b : c.r;
    const __m128i alpha = _mm_set1_epi8(static_cast<char>(0xFF));
    const __m128i fgLo = _mm_unpacklo_epi8(first, c.g), fgHi = _mm_unpackhi_epi8(first, c.g);
    const __m128i taLo = _mm_unpacklo_epi8(third, alpha), taHi = _mm_unpackhi_epi8(third, alpha);
    const __m128i q0 = _mm_unpacklo_epi16(fgLo, taLo), q1 = _mm_unpackhi_epi16(fgLo, taLo);
    const __m128i q2 = _mm_unpacklo_epi16(fgHi, taHi), q3 = _mm_unpackhi_epi16(fgHi, taHi);
    if constexpr (F == Format::kBgr24) {
      const __m128i p0 = Pack24(q0), p1 = Pack24(q1), p2 = Pack24(q2), p3 = Pack24(q3);
      Store(d, _mm_or_si128(p0, _mm_slli_si128(p1, 12)));
      Store(d + 16, _mm_or_si128(_mm_srli_si128(p1, 4), _mm_slli_si128(p2, 8)));
      Store(d + 32, _mm_or_si128(_mm_srli_si128(p2, 8), _mm_slli_si128(p3, 4)));
    } else {
      Store(d, q0);
      Store(d + 16, q1);
      Store(d + 32, q2);
      Store(d + 48, q3);
    }
  } else {
    // Red's byte lands in the high byte of its word, as red's top bits do.
    const __m128i zero = _mm_setzero_si128();
    const __m128i redTop = _mm_set1_epi16(static_cast<int16_t>(0xF800));
    const __m128i greenBits = _mm_set1_epi16(F == Format::kRgb565 ? 0xFC : 0xF8);
    constexpr int kGreenShift = F == Format::kRgb565 ? 3 : 2;
    constexpr int kRedShift = F == Format::kRgb565 ? 0 : 1;
    const auto words = [&](__m128i r, __m128i g, __m128i b) {
      const __m128i red = _mm_srli_epi16(_mm_and_si128(r, redTop), kRedShift);
      const __m128i green = _mm_slli_epi16(_mm_and_si128(g, greenBits), kGreenShift);
      return _mm_or_si128(_mm_or_si128(red, green), _mm_srli_epi16(b, 3));
    };
    Store(d, words(_mm_unpacklo_epi8(zero, c.r), _mm_unpacklo_epi8(c.g, zero), _mm_unpacklo_epi8(c.b, zero)));
    Store(d + 16,
          words(_mm_unpackhi_epi8(zero, c.r), _mm_unpackhi_epi8(c.g, zero), _mm_unpackhi_epi8(c.b, zero)));
  }
}

// Palette cells (PaletteCell's numbers) of 8 pixels from their samples in
// 16-bit lanes: 5 bits of Cb, 5 of Cr, then the 6 of the luma cell.
__m128i ChromaCells(__m128i u16, __m128i v16) {
  const __m128i top = _mm_set1_epi16(0xF8);
  return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(u16, top), 8), _mm_slli_epi16(_mm_and_si128(v16, top), 3));
}
__m128i Cells(__m128i y16, __m128i chroma) {
  return _mm_or_si128(_mm_srli_epi16(y16, 2), chroma);
}

[[maybe_unused]] void PalettePairRow(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                                     uint8_t* d0, uint8_t* d1, int width) {
  const uint8_t* nearest = Palette().nearest;
  PairRowInBlocks<Format::kPalette8, 16>(y0, y1, u, v, d0, d1, width, [&](int x) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i c =
        ChromaCells(_mm_unpacklo_epi8(Load8(u + x / 2), zero), _mm_unpacklo_epi8(Load8(v + x / 2), zero));
    const __m128i cLo = _mm_unpacklo_epi16(c, c), cHi = _mm_unpackhi_epi16(c, c);
    alignas(16) uint16_t cells[16];
    for (int r = 0; r < 2; ++r) {
      const __m128i yv = Load((r ? y1 : y0) + x);
      Store(reinterpret_cast<uint8_t*>(cells), Cells(_mm_unpacklo_epi8(yv, zero), cLo));
      Store(reinterpret_cast<uint8_t*>(cells + 8), Cells(_mm_unpackhi_epi8(yv, zero), cHi));
      PaletteEntries<16>(nearest, cells, (r ? d1 : d0) + x);
    }
  });
}

template <Format F>
void PairRow128(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* d0,
                uint8_t* d1, int width) {
  PairRowInBlocks<F, 16>(y0, y1, u, v, d0, d1, width, [&](int x) {
    const Terms t = PairTerms(u + x / 2, v + x / 2);
    Write<F>(Pixels(y0 + x, t), d0 + BytesPerPixel(F) * x);
    Write<F>(Pixels(y1 + x, t), d1 + BytesPerPixel(F) * x);
  });
}

__m128i Load16(const int16_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
__m128i Load4(const int16_t* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

// The luma of 16 output columns from the 8 sources at y + 1 (y the one
// before): columns 0-7 in lo, 8-15 in hi.
[[gnu::always_inline]] inline void DoubledLuma(const int16_t* y, __m128i* lo, __m128i* hi) {
  const __m128i left = Load16(y), centre = Load16(y + 1), right = Load16(y + 2);
  // 3c carries the rounding.
  const __m128i centre3 =
      _mm_add_epi16(_mm_add_epi16(centre, centre), _mm_add_epi16(centre, _mm_set1_epi16(8)));
  const __m128i even = _mm_srli_epi16(_mm_add_epi16(centre3, left), 4);
  const __m128i odd = _mm_srli_epi16(_mm_add_epi16(centre3, right), 4);
  *lo = _mm_unpacklo_epi16(even, odd);
  *hi = _mm_unpackhi_epi16(even, odd);
}

// Cb and Cr of 16 output columns from the 4 sources of each at u + 1 and
// v + 1: columns 0-7 in lo, 8-15 in hi.
struct DoubledChroma {
  __m128i uLo, uHi, vLo, vHi;
};

// Inlined: its four vectors stay in registers. kCentred: the samples less
// 128, for TermsOfCentred.
template <bool kCentred>
[[gnu::always_inline]] inline DoubledChroma DoubledChromaOf(const int16_t* u, const int16_t* v) {
  // Cb in the low half, Cr in the high one.
  const auto both = [&](int o) { return _mm_unpacklo_epi64(Load4(u + o), Load4(v + o)); };
  const __m128i left = both(0), centre = both(1), right = both(2);
  // 5c + 3l, 7c + l, 7c + r and 5c + 3r as 8c less or plus one and three
  // differences, 8c carrying the rounding (and the centring: 128 x 64).
  const __m128i centre8 =
      _mm_add_epi16(_mm_slli_epi16(centre, 3), _mm_set1_epi16(kCentred ? 32 - (128 << 6) : 32));
  const __m128i toLeft = _mm_sub_epi16(centre, left), toRight = _mm_sub_epi16(right, centre);
  const __m128i s1 = _mm_sub_epi16(centre8, toLeft), s2 = _mm_add_epi16(centre8, toRight);
  const __m128i s0 = _mm_sub_epi16(s1, _mm_add_epi16(toLeft, toLeft));
  const __m128i s3 = _mm_add_epi16(s2, _mm_add_epi16(toRight, toRight));
  const __m128i p0 = _mm_srai_epi16(s0, 6), p1 = _mm_srai_epi16(s1, 6);
  const __m128i p2 = _mm_srai_epi16(s2, 6), p3 = _mm_srai_epi16(s3, 6);
  const __m128i a = _mm_unpacklo_epi16(p0, p1), b = _mm_unpackhi_epi16(p0, p1);
  const __m128i c = _mm_unpacklo_epi16(p2, p3), d = _mm_unpackhi_epi16(p2, p3);
  return {_mm_unpacklo_epi32(a, c), _mm_unpackhi_epi32(a, c), _mm_unpacklo_epi32(b, d),
          _mm_unpackhi_epi32(b, d)};
}

#if defined(__SSSE3__)
// DoubledLuma's columns through LumaTerm: the even and odd samples packed
// to bytes, each shuffled into both bytes of its column's lane.
[[gnu::always_inline]] inline void DoubledLumaTerms(const int16_t* y, __m128i* lo, __m128i* hi) {
  const __m128i left = Load16(y), centre = Load16(y + 1), right = Load16(y + 2);
  const __m128i centre3 =
      _mm_add_epi16(_mm_add_epi16(centre, centre), _mm_add_epi16(centre, _mm_set1_epi16(8)));
  const __m128i evenOdd = _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(centre3, left), 4),
                                           _mm_srli_epi16(_mm_add_epi16(centre3, right), 4));
  const __m128i scale = _mm_set1_epi16(static_cast<int16_t>(kLumaScale));
  const __m128i bias = _mm_set1_epi16(kLumaBias);
  const __m128i first = _mm_setr_epi8(0, 0, 8, 8, 1, 1, 9, 9, 2, 2, 10, 10, 3, 3, 11, 11);
  const __m128i second = _mm_setr_epi8(4, 4, 12, 12, 5, 5, 13, 13, 6, 6, 14, 14, 7, 7, 15, 15);
  *lo = _mm_add_epi16(_mm_mulhi_epu16(_mm_shuffle_epi8(evenOdd, first), scale), bias);
  *hi = _mm_add_epi16(_mm_mulhi_epu16(_mm_shuffle_epi8(evenOdd, second), scale), bias);
}
#else
// The luma term of 8 samples in 16-bit lanes.
__m128i LumaTerm(__m128i y) {
  const __m128i both = _mm_or_si128(y, _mm_slli_epi16(y, 8));
  return _mm_add_epi16(_mm_mulhi_epu16(both, _mm_set1_epi16(static_cast<int16_t>(kLumaScale))),
                       _mm_set1_epi16(kLumaBias));
}

[[gnu::always_inline]] inline void DoubledLumaTerms(const int16_t* y, __m128i* lo, __m128i* hi) {
  DoubledLuma(y, lo, hi);
  *lo = LumaTerm(*lo);
  *hi = LumaTerm(*hi);
}
#endif

template <Format F>
void DoubledRow128(const DoubledSource& s, uint8_t* d) {
  DoubledRowInStrips<F, 16>(s, d, [&](const DoubledStrip& strip, int x, uint8_t* out) {
    __m128i lo, hi;
    DoubledLumaTerms(strip.y + x / 2, &lo, &hi);
    const DoubledChroma c = DoubledChromaOf<true>(strip.u + x / 4, strip.v + x / 4);
    const Terms8 t0 = TermsOfCentred(c.uLo, c.vLo), t1 = TermsOfCentred(c.uHi, c.vHi);
    const Channels pixels{Channel(lo, hi, t0.red, t1.red), Channel(lo, hi, t0.green, t1.green),
                          Channel(lo, hi, t0.blue, t1.blue)};
    Write<F>(pixels, out);
  });
}

[[maybe_unused]] void PaletteDoubledRow(const DoubledSource& s, uint8_t* d) {
  const uint8_t* nearest = Palette().nearest;
  DoubledRowInStrips<Format::kPalette8, 16>(s, d, [&](const DoubledStrip& strip, int x, uint8_t* out) {
    __m128i yLo, yHi;
    DoubledLuma(strip.y + x / 2, &yLo, &yHi);
    const DoubledChroma c = DoubledChromaOf<false>(strip.u + x / 4, strip.v + x / 4);
    alignas(16) uint16_t cells[16];
    Store(reinterpret_cast<uint8_t*>(cells), Cells(yLo, ChromaCells(c.uLo, c.vLo)));
    Store(reinterpret_cast<uint8_t*>(cells + 8), Cells(yHi, ChromaCells(c.uHi, c.vHi)));
    PaletteEntries<16>(nearest, cells, out);
  });
}

template <Format F>
void AddPixelRows(Rows& rows) {
  rows.pair[static_cast<int>(F)] = PairRow128<F>;
  rows.doubled[static_cast<int>(F)] = DoubledRow128<F>;
}

}  // namespace
}  // namespace SIMD_ISA_NAMESPACE
}  // namespace dravik::display

#endif
