// The reference rows of the reduction: the plain arithmetic every level
// reproduces.
#define SIMD_ISA_C
#include <algorithm>
#include <cassert>

#include "reduce_rows.h"
#include "simd/isa.h"

namespace dravik::show {

// Sums weighted rows in 32 bits, then rounds and shifts each column down to 16; the pixel row does
// the same across three interleaved channels and clamps to bytes. The SSE2 and SSSE3 rows call in
// here for what their wide loads cannot cover.
void ReduceColumnsC(const uint8_t* src, size_t step, const int16_t* weights, int taps, int count,
                    int16_t* out) {
  assert(taps >= 1 && count >= 0);
  // Blocks of whole rows' columns, two rows a step in 16 x 16 -> 32-bit
  // products: a loop the compiler vectorises.
  constexpr int kBlock = 256;
  int32_t sums[kBlock];
  // A count of 600 runs as blocks of 256, 256 and 88; a count of 0 writes nothing.
  for (int x = 0; x < count; x += kBlock) {
    const int n = std::min(kBlock, count - x);
    // Starting from half the divisor makes the final shift round to nearest.
    std::fill(sums, sums + n, 1 << (kReduceColumnShift - 1));
    int k = 0;
    for (; k + 1 < taps; k += 2) {
      const int16_t w0 = weights[k];
      const int16_t w1 = weights[k + 1];
      const uint8_t* a = src + static_cast<size_t>(k) * step + x;
      const uint8_t* b = a + step;
      for (int i = 0; i < n; ++i)
        sums[i] += w0 * static_cast<int16_t>(a[i]) + w1 * static_cast<int16_t>(b[i]);
    }
    // With an odd number of taps, pairing the last would read a row too many.
    if (k < taps) {
      const int16_t w = weights[k];
      const uint8_t* a = src + static_cast<size_t>(k) * step + x;
      for (int i = 0; i < n; ++i) sums[i] += w * static_cast<int16_t>(a[i]);
    }
    // The cast wraps where the SIMD packs saturate, so results agree only while shifted sums fit
    // int16_t.
    for (int i = 0; i < n; ++i) out[x + i] = static_cast<int16_t>(sums[i] >> kReduceColumnShift);
  }
}

void ReducePixelsC(const int16_t* row, int width, const ReduceTaps* taps, const int16_t* weights, int count,
                   uint8_t* out) {
  assert(count >= 0);
  for (int j = 0; j < count; ++j) {
    const ReduceTaps& t = taps[j];
    // Nothing clamps at the edges: every tap must lie inside the row.
    assert(t.first >= 0 && t.count >= 1 && t.first + t.count <= width);
    (void)width;
    const int16_t* w = weights + t.offset;
    const int16_t* p = row + static_cast<size_t>(t.first) * 3;
    int b = 1 << (kReduceRowShift - 1);
    int g = b;
    int r = b;
    for (int k = 0; k < t.count; ++k, p += 3) {
      b += w[k] * p[0];
      g += w[k] * p[1];
      r += w[k] * p[2];
    }
    // Signed weights can push a sum outside 0 to 255.
    out[0] = static_cast<uint8_t>(std::clamp(b >> kReduceRowShift, 0, 255));
    out[1] = static_cast<uint8_t>(std::clamp(g >> kReduceRowShift, 0, 255));
    out[2] = static_cast<uint8_t>(std::clamp(r >> kReduceRowShift, 0, 255));
    out += 3;
  }
}

}  // namespace dravik::show
