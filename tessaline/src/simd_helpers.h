// Helpers shared by the SIMD rows: loads and stores, the weighing of pixel
// lanes, the shuffles that spread pixels into words, and the row writer with
// its streaming stores. Each part exists for the instruction sets its file is
// built with, and everything lives in that file's ISA namespace.
#ifndef TESSALINE_SIMD_HELPERS_H
#define TESSALINE_SIMD_HELPERS_H

#include <cstdint>

#include "simd/intrinsics.h"
#include "simd/isa.h"

namespace tessaline {
namespace SIMD_ISA_NAMESPACE {

// Two 16-bit multipliers in one 32-bit lane, low first, as pmaddwd takes them.
constexpr int32_t WordPair(int low, int high) {
  return static_cast<int32_t>((static_cast<uint32_t>(high) << 16) | (static_cast<uint32_t>(low) & 0xFFFFu));
}

// A 3-byte value repeated, as the 64-bit words of bytes 0..7, 8..15 and
// 16..23 of the repetition (byte i is value[i % 3]); bytes 24..31 repeat
// the first word.
struct PatternWords {
  uint64_t word[3];
};

inline PatternWords RepeatedPattern(const uint8_t value[3]) {
  const uint64_t v = value[0] | (value[1] << 8) | (static_cast<uint64_t>(value[2]) << 16);
  return {{v | (v << 24) | (v << 48),                     // a b c a b c a b
           (v >> 16) | (v << 8) | (v << 32) | (v << 56),  // c a b c a b c a
           (v >> 8) | (v << 16) | (v << 40)}};            // b c a b c a b c
}

#if defined(__SSE2__)

inline __m128i Load16(const void* p) {
  return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
inline void Store16(void* p, __m128i v) {
  _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// (first pair x (c0, c1) + second pair x (c2, 0) + bias) >> shift per 32-bit
// lane of two 16-bit words.
inline __m128i Weigh(__m128i pairs, __m128i single, int c0, int c1, int c2, int bias, int shift) {
  const __m128i sum = _mm_add_epi32(_mm_madd_epi16(pairs, _mm_set1_epi32(WordPair(c0, c1))),
                                    _mm_madd_epi16(single, _mm_set1_epi32(WordPair(c2, 0))));
  return _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(bias)), shift);
}

// Sums of pixel pairs (0 + 1, 2 + 3 of a, then of b) of 32-bit lanes of words.
inline __m128i PairSums(__m128i a, __m128i b) {
  const __m128 fa = _mm_castsi128_ps(a), fb = _mm_castsi128_ps(b);
  const __m128i even = _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0)));
  const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1)));
  return _mm_add_epi16(even, odd);
}

// Stores of a vector: through the cache, or past it to a 16-byte aligned
// address.
inline void StoreCached(uint8_t* p, __m128i v) {
  Store16(p, v);
}
inline void StoreStreamed(uint8_t* p, __m128i v) {
  _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
}

#endif  // __SSE2__

#if defined(__SSSE3__)

// Byte shuffles of four pixels starting kSkip bytes into 16 bytes.
template <int kSkip>
struct FourPixelShuffles {
  // Words red, green of each pixel.
  static __m128i RedGreen() {
    return _mm_setr_epi8(kSkip, -1, kSkip + 1, -1, kSkip + 3, -1, kSkip + 4, -1, kSkip + 6, -1, kSkip + 7, -1,
                         kSkip + 9, -1, kSkip + 10, -1);
  }
  // Words blue, 0 of each pixel.
  static __m128i Blue() {
    return _mm_setr_epi8(kSkip + 2, -1, -1, -1, kSkip + 5, -1, -1, -1, kSkip + 8, -1, -1, -1, kSkip + 11, -1,
                         -1, -1);
  }
};

#endif  // __SSSE3__

#if defined(__AVX2__)

inline __m256i Load32(const void* p) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}
inline void Store32(void* p, __m256i v) {
  _mm256_storeu_si256(static_cast<__m256i*>(p), v);
}

// Lane 0 from the 16 bytes at low, lane 1 from those at high.
inline __m256i LoadLanes(const void* low, const void* high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(Load16(low)), Load16(high), 1);
}

// Weigh and PairSums of two 16-byte lanes at once.
inline __m256i Weigh(__m256i pairs, __m256i single, int c0, int c1, int c2, int bias, int shift) {
  const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(pairs, _mm256_set1_epi32(WordPair(c0, c1))),
                                       _mm256_madd_epi16(single, _mm256_set1_epi32(WordPair(c2, 0))));
  return _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(bias)), shift);
}

inline __m256i PairSums(__m256i a, __m256i b) {
  const __m256 fa = _mm256_castsi256_ps(a), fb = _mm256_castsi256_ps(b);
  const __m256i even = _mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0)));
  const __m256i odd = _mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1)));
  return _mm256_add_epi16(even, odd);
}

// 32 bytes through the cache, or past it as two 16-byte streaming stores:
// those combine better than one of 32 bytes on CPUs that split it anyway.
inline void StoreCached(uint8_t* p, __m256i v) {
  Store32(p, v);
}
inline void StoreStreamed(uint8_t* p, __m256i v) {
  _mm_stream_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
  _mm_stream_si128(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(v, 1));
}

#endif  // __AVX2__

#if defined(__AVX512BW__)

inline __m512i Load64(const void* p) {
  return _mm512_loadu_si512(p);
}
inline void Store64(void* p, __m512i v) {
  _mm512_storeu_si512(p, v);
}

// Lane i from the 16 bytes at p[i]. (Built by inserts into a zeroed vector:
// GCC 12's casts, broadcasts and shuffles across lanes start from undefined
// vectors, of which -Wall warns.)
inline __m512i LoadFourLanes(const void* p0, const void* p1, const void* p2, const void* p3) {
  __m512i v = _mm512_zextsi128_si512(Load16(p0));
  v = _mm512_inserti32x4(v, Load16(p1), 1);
  v = _mm512_inserti32x4(v, Load16(p2), 2);
  return _mm512_inserti32x4(v, Load16(p3), 3);
}

// The 16 bytes of v in each lane.
inline __m512i EveryLane(__m128i v) {
  __m512i lanes = _mm512_zextsi128_si512(v);
  lanes = _mm512_inserti32x4(lanes, v, 1);
  lanes = _mm512_inserti32x4(lanes, v, 2);
  return _mm512_inserti32x4(lanes, v, 3);
}

// The first count (0..64) bytes of a vector.
inline __mmask64 FirstBytes(int count) {
  return count >= 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
}

// Weigh and PairSums of four 16-byte lanes at once.
inline __m512i Weigh(__m512i pairs, __m512i single, int c0, int c1, int c2, int bias, int shift) {
  const __m512i sum = _mm512_add_epi32(_mm512_madd_epi16(pairs, _mm512_set1_epi32(WordPair(c0, c1))),
                                       _mm512_madd_epi16(single, _mm512_set1_epi32(WordPair(c2, 0))));
  return _mm512_srai_epi32(_mm512_add_epi32(sum, _mm512_set1_epi32(bias)), shift);
}

inline __m512i PairSums(__m512i a, __m512i b) {
  const __m512 fa = _mm512_castsi512_ps(a), fb = _mm512_castsi512_ps(b);
  const __m512i even = _mm512_castps_si512(_mm512_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0)));
  const __m512i odd = _mm512_castps_si512(_mm512_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1)));
  return _mm512_add_epi16(even, odd);
}

#endif  // __AVX512BW__

#if defined(__SSE2__)

// Writes the count bytes at dst, count at least one Vector, from vector(i),
// the Vector of bytes from i on: vectors side by side, the last moved back to
// end at count (tail: overlap). With stream set the vectors from dst's first
// 16-byte boundary on go past the cache, all but the overlapping last.
template <typename Vector, typename MakeVector>
void WriteRowOverlapped(uint8_t* dst, int count, bool stream, MakeVector vector) {
  constexpr int kBytes = sizeof(Vector);
  int i = 0;
  if (stream) {
    const int misalign = static_cast<int>(reinterpret_cast<uintptr_t>(dst) & 15);
    if (misalign != 0) {
      StoreCached(dst, vector(0));
      i = 16 - misalign;
    }
    for (; i <= count - kBytes; i += kBytes) StoreStreamed(dst + i, vector(i));
    _mm_sfence();
  } else {
    for (; i <= count - kBytes; i += kBytes) StoreCached(dst + i, vector(i));
  }
  if (i < count) StoreCached(dst + count - kBytes, vector(count - kBytes));
}

#endif  // __SSE2__

}  // namespace SIMD_ISA_NAMESPACE
}  // namespace tessaline

#endif
