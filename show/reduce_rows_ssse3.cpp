// The reduction's SSSE3 row: the pixel row of the SSE2 rows with the pair of
// taps gathered by one byte shuffle. Built with -mssse3; called only on CPUs
// that run it. It reads two taps a step, 8 samples from the first; the pixels
// whose last step would pass the row's end go to the reference row.
#define SIMD_ISA_SSSE3
#include <cstring>

#include "reduce_rows.h"
#include "reduce_simd.h"
#include "simd/intrinsics.h"
#include "simd/isa.h"

namespace dravik::show {
namespace SIMD_ISA_NAMESPACE {
namespace {

void ReducePixelsSsse3(const int16_t* row, int width, const ReduceTaps* taps, const int16_t* weights,
                       int count, uint8_t* out) {
  const __m128i round = _mm_set1_epi32(1 << (kReduceRowShift - 1));
  // Samples 0 3 1 4 2 5: B B' G G' R R', then two the weights zero.
  const __m128i pairs = _mm_setr_epi8(0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11, 0, 1, 0, 1);
  for (int j = 0; j < count; ++j, out += 3) {
    const ReduceTaps& t = taps[j];
    if (t.first + t.count + 2 > width) {
      ReducePixelsC(row, width, &t, weights, 1, out);
      continue;
    }
    const int16_t* w = weights + t.offset;
    const int16_t* p = row + static_cast<size_t>(t.first) * 3;
    __m128i sums = round;
    int k = 0;
    for (; k + 1 < t.count; k += 2, p += 6) {
      const __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), pairs);
      sums = _mm_add_epi32(sums, _mm_madd_epi16(v, _mm_set1_epi32(WeightPair(w[k], w[k + 1]))));
    }
    if (k < t.count) {
      const __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), pairs);
      sums = _mm_add_epi32(sums, _mm_madd_epi16(v, _mm_set1_epi32(WeightPair(w[k], 0))));
    }
    StorePixel(sums, out);
  }
}

}  // namespace
}  // namespace SIMD_ISA_NAMESPACE

void AddReduceSsse3Rows(ReduceRows& rows) {
  using namespace SIMD_ISA_NAMESPACE;
  rows.pixels = ReducePixelsSsse3;
}

}  // namespace dravik::show
