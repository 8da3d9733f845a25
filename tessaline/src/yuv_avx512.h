// The colour conversion on 64-byte vectors, shared by the two AVX-512 row
// files: 64 pixels of both rows a step, in four vectors of 16 pixels a row.
// The files differ in how the pixels reach the vectors (Pixels::Load) and so
// in the order of the packed results (Pixels::OrderLuma, OrderChroma).
#ifndef TESSALINE_YUV_AVX512_H
#define TESSALINE_YUV_AVX512_H

#include <cstdint>

#include "colour.h"
#include "simd/isa.h"
#include "simd_helpers.h"

namespace tessaline {
namespace SIMD_ISA_NAMESPACE {

// Words (red, green) and (blue, 0) of 16 pixels, four per 16-byte lane.
struct SixteenPixels {
  __m512i redGreen;
  __m512i blue;
};

inline __m512i Luma(const SixteenPixels& px) {
  return Weigh(px.redGreen, px.blue, kYR, kYG, kYB, kYBias, kColourShift);
}

// Cb and Cr of the 2 x 2 blocks of vectors a and b of both rows.
struct BlockChroma {
  __m512i cb, cr;
};

inline BlockChroma Chroma(const SixteenPixels& topA, const SixteenPixels& topB, const SixteenPixels& bottomA,
                          const SixteenPixels& bottomB) {
  const __m512i redGreen = PairSums(_mm512_add_epi16(topA.redGreen, bottomA.redGreen),
                                    _mm512_add_epi16(topB.redGreen, bottomB.redGreen));
  const __m512i blue =
      PairSums(_mm512_add_epi16(topA.blue, bottomA.blue), _mm512_add_epi16(topB.blue, bottomB.blue));
  return {Weigh(redGreen, blue, kUR, kUG, kUB, kChromaBias, kChromaShift),
          Weigh(redGreen, blue, kVR, kVG, kVB, kChromaBias, kChromaShift)};
}

// Y of four vectors, packed: lane i holds lane i of each vector in turn.
inline __m512i PackedLuma(const SixteenPixels px[4]) {
  return _mm512_packus_epi16(_mm512_packs_epi32(Luma(px[0]), Luma(px[1])),
                             _mm512_packs_epi32(Luma(px[2]), Luma(px[3])));
}

// 64 pixels of both rows: their Y samples and the Cb and Cr of their 32
// blocks. Pixels::Load<k>(p) gives vector k of the 192 bytes at p.
template <typename Pixels>
void YuvSixtyFour(const uint8_t* rgb0, const uint8_t* rgb1, uint8_t* y0, uint8_t* y1, uint8_t* u,
                  uint8_t* v) {
  const SixteenPixels top[4] = {Pixels::template Load<0>(rgb0), Pixels::template Load<1>(rgb0),
                                Pixels::template Load<2>(rgb0), Pixels::template Load<3>(rgb0)};
  const SixteenPixels bottom[4] = {Pixels::template Load<0>(rgb1), Pixels::template Load<1>(rgb1),
                                   Pixels::template Load<2>(rgb1), Pixels::template Load<3>(rgb1)};
  Store64(y0, Pixels::OrderLuma(PackedLuma(top)));
  Store64(y1, Pixels::OrderLuma(PackedLuma(bottom)));
  const BlockChroma left = Chroma(top[0], top[1], bottom[0], bottom[1]);
  const BlockChroma right = Chroma(top[2], top[3], bottom[2], bottom[3]);
  // Per lane: eight Cb, then eight Cr.
  const __m512i uv =
      _mm512_packus_epi16(_mm512_packs_epi32(left.cb, right.cb), _mm512_packs_epi32(left.cr, right.cr));
  const __m512i ordered = Pixels::OrderChroma(uv);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(u), _mm512_castsi512_si256(ordered));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(v), _mm512_extracti64x4_epi64(ordered, 1));
}

}  // namespace SIMD_ISA_NAMESPACE
}  // namespace tessaline

#endif
