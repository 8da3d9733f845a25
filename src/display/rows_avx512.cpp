// AVX-512 rows (F, BW, VL): 64 pixels a block, the AVX2 rows' arithmetic in
// 512-bit vectors. Unpacks work within 128-bit lanes: lane L of the low
// unpack holds pixels 16 L to 16 L + 7, of the high one 16 L + 8 to 16 L +
// 15, and the chroma terms are laid out to match. Pair rows overlap their
// last block (row_blocks.h); the palette keeps the AVX2 rows here.
#define SIMD_ISA_AVX512
#include "display/colour_tables.h"
#include "display/row_blocks.h"
#include "display/rows.h"
#include "simd/intrinsics.h"

namespace dravik::display {
namespace SIMD_ISA_NAMESPACE {
namespace {

__m512i Load(const void* p) {
  return _mm512_loadu_si512(p);
}
__m256i Load32(const void* p) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}
void Store(uint8_t* p, __m512i v) {
  _mm512_storeu_si512(p, v);
}
__m512i Set16(int value) {
  return _mm512_set1_epi16(static_cast<int16_t>(value));
}

struct Terms {
  __m512i redLo, redHi, greenLo, greenHi, blueLo, blueHi;
};

struct Terms32 {
  __m512i red, green, blue;
};

Terms32 TermsOf(__m512i u16, __m512i v16) {
  u16 = _mm512_sub_epi16(u16, Set16(128));
  v16 = _mm512_sub_epi16(v16, Set16(128));
  return {_mm512_mullo_epi16(v16, Set16(kRedFromCr)),
          _mm512_add_epi16(_mm512_mullo_epi16(u16, Set16(kGreenFromCb)),
                           _mm512_mullo_epi16(v16, Set16(kGreenFromCr))),
          _mm512_mullo_epi16(u16, Set16(kBlueFromCb))};
}

// 32 chroma samples, each serving two neighbouring pixels.
Terms PairTerms(const uint8_t* u, const uint8_t* v) {
  const Terms32 t = TermsOf(_mm512_cvtepu8_epi16(Load32(u)), _mm512_cvtepu8_epi16(Load32(v)));
  return {_mm512_unpacklo_epi16(t.red, t.red),     _mm512_unpackhi_epi16(t.red, t.red),
          _mm512_unpacklo_epi16(t.green, t.green), _mm512_unpackhi_epi16(t.green, t.green),
          _mm512_unpacklo_epi16(t.blue, t.blue),   _mm512_unpackhi_epi16(t.blue, t.blue)};
}

struct Channels {
  __m512i r, g, b;  // 64 bytes each, in pixel order
};

__m512i Channel(__m512i lumaLo, __m512i lumaHi, __m512i termLo, __m512i termHi) {
  return _mm512_packus_epi16(_mm512_srai_epi16(_mm512_adds_epi16(lumaLo, termLo), kFractionBits),
                             _mm512_srai_epi16(_mm512_adds_epi16(lumaHi, termHi), kFractionBits));
}

Channels Pixels(const uint8_t* y, const Terms& t) {
  const __m512i yv = Load(y);
  const __m512i lo =
      _mm512_add_epi16(_mm512_mulhi_epu16(_mm512_unpacklo_epi8(yv, yv), Set16(kLumaScale)), Set16(kLumaBias));
  const __m512i hi =
      _mm512_add_epi16(_mm512_mulhi_epu16(_mm512_unpackhi_epi8(yv, yv), Set16(kLumaScale)), Set16(kLumaBias));
  return {Channel(lo, hi, t.redLo, t.redHi), Channel(lo, hi, t.greenLo, t.greenHi),
          Channel(lo, hi, t.blueLo, t.blueHi)};
}

// Lanes L of a and b side by side for L = 0, 1 (first) and 2, 3 (second):
// the low and high unpacks' halves back in pixel order.
void InOrder(__m512i lo, __m512i hi, __m512i* first, __m512i* second) {
  *first = _mm512_permutex2var_epi64(lo, _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11), hi);
  *second = _mm512_permutex2var_epi64(lo, _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15), hi);
}

template <Format F>
void Write(const Channels& c, uint8_t* d) {
  if constexpr (F == Format::kBgra32 || F == Format::kRgba32 || F == Format::kBgr24) {
    const __m512i first = F == Format::kRgba32 ? c.r : c.b;
    const __m512i third = F == Format::kRgba32 ? c.b : c.r;
    const __m512i alpha = _mm512_set1_epi8(static_cast<char>(0xFF));
    const __m512i fgLo = _mm512_unpacklo_epi8(first, c.g), fgHi = _mm512_unpackhi_epi8(first, c.g);
    const __m512i taLo = _mm512_unpacklo_epi8(third, alpha), taHi = _mm512_unpackhi_epi8(third, alpha);
    // Lane L: pixels 16 L + 0-3, 4-7, 8-11, 12-15.
    const __m512i q0 = _mm512_unpacklo_epi16(fgLo, taLo), q1 = _mm512_unpackhi_epi16(fgLo, taLo);
    const __m512i q2 = _mm512_unpacklo_epi16(fgHi, taHi), q3 = _mm512_unpackhi_epi16(fgHi, taHi);
    // A 4 x 4 transpose of lanes: vector k takes lane k of each.
    const __m512i t0 = _mm512_shuffle_i64x2(q0, q1, 0x44), t1 = _mm512_shuffle_i64x2(q0, q1, 0xEE);
    const __m512i t2 = _mm512_shuffle_i64x2(q2, q3, 0x44), t3 = _mm512_shuffle_i64x2(q2, q3, 0xEE);
    const __m512i p[4] = {_mm512_shuffle_i64x2(t0, t2, 0x88), _mm512_shuffle_i64x2(t0, t2, 0xDD),
                          _mm512_shuffle_i64x2(t1, t3, 0x88), _mm512_shuffle_i64x2(t1, t3, 0xDD)};
    if constexpr (F == Format::kBgr24) {
      // Each 16 pixels to 48 bytes: 12 a lane, then the lanes joined, and
      // stored in two parts (a masked store is slow on some CPUs).
      const __m512i drop =
          _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
      const __m512i join = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 15, 15, 15);
      for (int k = 0; k < 4; ++k) {
        const __m512i bytes = _mm512_permutexvar_epi32(join, _mm512_shuffle_epi8(p[k], drop));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 48 * k), _mm512_castsi512_si256(bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 48 * k + 32), _mm512_extracti32x4_epi32(bytes, 2));
      }
    } else {
      for (int k = 0; k < 4; ++k) Store(d + 64 * k, p[k]);
    }
  } else {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i redTop = Set16(0xF800);
    const __m512i greenBits = Set16(F == Format::kRgb565 ? 0xFC : 0xF8);
    constexpr int kGreenShift = F == Format::kRgb565 ? 3 : 2;
    constexpr int kRedShift = F == Format::kRgb565 ? 0 : 1;
    const auto words = [&](__m512i r, __m512i g, __m512i b) {
      const __m512i red = _mm512_srli_epi16(_mm512_and_si512(r, redTop), kRedShift);
      const __m512i green = _mm512_slli_epi16(_mm512_and_si512(g, greenBits), kGreenShift);
      return _mm512_or_si512(_mm512_or_si512(red, green), _mm512_srli_epi16(b, 3));
    };
    const __m512i lo = words(_mm512_unpacklo_epi8(zero, c.r), _mm512_unpacklo_epi8(c.g, zero),
                             _mm512_unpacklo_epi8(c.b, zero));
    const __m512i hi = words(_mm512_unpackhi_epi8(zero, c.r), _mm512_unpackhi_epi8(c.g, zero),
                             _mm512_unpackhi_epi8(c.b, zero));
    __m512i first, second;
    InOrder(lo, hi, &first, &second);
    Store(d, first);
    Store(d + 64, second);
  }
}

template <Format F>
void PairRowAvx512(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* d0,
                   uint8_t* d1, int width) {
  PairRowInBlocks<F, 64>(y0, y1, u, v, d0, d1, width, [&](int x) {
    const Terms t = PairTerms(u + x / 2, v + x / 2);
    Write<F>(Pixels(y0 + x, t), d0 + BytesPerPixel(F) * x);
    Write<F>(Pixels(y1 + x, t), d1 + BytesPerPixel(F) * x);
  });
}

// The luma of 64 output columns from the 32 sources at y + 1 (y the one
// before), in the lanes of the low and high unpacks.
[[gnu::always_inline]] inline void DoubledLuma(const int16_t* y, __m512i* lo, __m512i* hi) {
  const __m512i left = Load(y), centre = Load(y + 1), right = Load(y + 2);
  // 3c carries the rounding.
  const __m512i centre3 =
      _mm512_add_epi16(_mm512_add_epi16(centre, centre), _mm512_add_epi16(centre, Set16(8)));
  const __m512i even = _mm512_srli_epi16(_mm512_add_epi16(centre3, left), 4);
  const __m512i odd = _mm512_srli_epi16(_mm512_add_epi16(centre3, right), 4);
  *lo = _mm512_unpacklo_epi16(even, odd);
  *hi = _mm512_unpackhi_epi16(even, odd);
}

struct DoubledChroma {
  __m512i uLo, uHi, vLo, vHi;
};

// Cb and Cr of 64 output columns from the 16 sources of each at u + 1 and
// v + 1, in the lanes of the low and high unpacks. Inlined: its four
// vectors stay in registers.
[[gnu::always_inline]] inline DoubledChroma DoubledChromaOf(const int16_t* u, const int16_t* v) {
  // Cb in the low half, Cr in the high one.
  const auto both = [&](int o) {
    return _mm512_inserti64x4(_mm512_castsi256_si512(Load32(u + o)), Load32(v + o), 1);
  };
  const __m512i left = both(0), centre = both(1), right = both(2);
  // 5c + 3l, 7c + l, 7c + r and 5c + 3r as 8c less or plus one and three
  // differences, 8c carrying the rounding.
  const __m512i centre8 = _mm512_add_epi16(_mm512_slli_epi16(centre, 3), Set16(32));
  const __m512i toLeft = _mm512_sub_epi16(centre, left), toRight = _mm512_sub_epi16(right, centre);
  const __m512i s1 = _mm512_sub_epi16(centre8, toLeft), s2 = _mm512_add_epi16(centre8, toRight);
  const __m512i s0 = _mm512_sub_epi16(s1, _mm512_add_epi16(toLeft, toLeft));
  const __m512i s3 = _mm512_add_epi16(s2, _mm512_add_epi16(toRight, toRight));
  const __m512i p0 = _mm512_srli_epi16(s0, 6), p1 = _mm512_srli_epi16(s1, 6);
  const __m512i p2 = _mm512_srli_epi16(s2, 6), p3 = _mm512_srli_epi16(s3, 6);
  const __m512i a = _mm512_unpacklo_epi16(p0, p1), b = _mm512_unpackhi_epi16(p0, p1);
  const __m512i c = _mm512_unpacklo_epi16(p2, p3), d = _mm512_unpackhi_epi16(p2, p3);
  // Lanes of Cb, Cb, Cr, Cr: columns 0-7 | 32-39 (q0), 8-15 | 40-47 (q1),
  // 16-23 | 48-55 (q2), 24-31 | 56-63 (q3).
  const __m512i q0 = _mm512_unpacklo_epi32(a, c), q1 = _mm512_unpackhi_epi32(a, c);
  const __m512i q2 = _mm512_unpacklo_epi32(b, d), q3 = _mm512_unpackhi_epi32(b, d);
  const __m512i cb = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11);
  const __m512i cr = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
  return {_mm512_permutex2var_epi64(q0, cb, q2), _mm512_permutex2var_epi64(q1, cb, q3),
          _mm512_permutex2var_epi64(q0, cr, q2), _mm512_permutex2var_epi64(q1, cr, q3)};
}

__m512i LumaTerm(__m512i y) {
  const __m512i both = _mm512_or_si512(y, _mm512_slli_epi16(y, 8));
  return _mm512_add_epi16(_mm512_mulhi_epu16(both, Set16(kLumaScale)), Set16(kLumaBias));
}

template <Format F>
void DoubledRowAvx512(const DoubledSource& s, uint8_t* d) {
  DoubledRowInStrips<F, 64>(s, d, [&](const DoubledStrip& strip, int x, uint8_t* out) {
    __m512i yLo, yHi;
    DoubledLuma(strip.y + x / 2, &yLo, &yHi);
    const DoubledChroma c = DoubledChromaOf(strip.u + x / 4, strip.v + x / 4);
    const __m512i lo = LumaTerm(yLo), hi = LumaTerm(yHi);
    const Terms32 t0 = TermsOf(c.uLo, c.vLo), t1 = TermsOf(c.uHi, c.vHi);
    const Channels pixels{Channel(lo, hi, t0.red, t1.red), Channel(lo, hi, t0.green, t1.green),
                          Channel(lo, hi, t0.blue, t1.blue)};
    Write<F>(pixels, out);
  });
}

template <Format F>
void Add(Rows& rows) {
  rows.pair[static_cast<int>(F)] = PairRowAvx512<F>;
  rows.doubled[static_cast<int>(F)] = DoubledRowAvx512<F>;
}

}  // namespace
}  // namespace SIMD_ISA_NAMESPACE

void AddAvx512Rows(Rows& rows) {
  using namespace SIMD_ISA_NAMESPACE;
  Add<Format::kBgra32>(rows);
  Add<Format::kRgba32>(rows);
  Add<Format::kBgr24>(rows);
  Add<Format::kRgb565>(rows);
  Add<Format::kRgb555>(rows);
}

}  // namespace dravik::display
