// The horizontal passes of the doubled family, as plain loops that each row
// file compiles for its own instruction set, in that set's namespace: a copy
// built for AVX2 is never what another file calls.
#ifndef DRAVIK_DISPLAY_HORIZONTAL_PASSES_H
#define DRAVIK_DISPLAY_HORIZONTAL_PASSES_H

#include <algorithm>
#include <cstdint>

#include "simd/isa.h"

namespace dravik::display {
namespace SIMD_ISA_NAMESPACE {

// Horizontal passes of one source row over a strip: sums of weights 4
// (luma, 2 outputs a sample) and 8 (chroma, 4 outputs a sample). The first
// and last samples have a neighbour past the edge: their own value.
inline void DoubleLumaPass(const uint8_t* row, int count, int x0, int n, int16_t* out) {
  const int first = x0 / 2, last = (x0 + n) / 2;
  const auto sample = [&](int i) {
    const int left = row[std::max(i - 1, 0)], right = row[std::min(i + 1, count - 1)];
    out[2 * (i - first)] = static_cast<int16_t>(3 * row[i] + left);
    out[2 * (i - first) + 1] = static_cast<int16_t>(3 * row[i] + right);
  };
  const int from = std::max(first, 1), to = std::min(last, count - 1);
  if (from > first) sample(first);
  int16_t* o = out + 2 * (from - first);
  const uint8_t* s = row + from;
  for (int j = 0; j < to - from; ++j) {
    o[2 * j] = static_cast<int16_t>(3 * s[j] + s[j - 1]);
    o[2 * j + 1] = static_cast<int16_t>(3 * s[j] + s[j + 1]);
  }
  for (int i = std::max(to, from); i < last; ++i) sample(i);
}

inline void QuadrupleChromaPass(const uint8_t* row, int count, int x0, int n, int16_t* out) {
  const int first = x0 / 4, last = std::min((x0 + n + 3) / 4, count);
  const auto sample = [&](int i) {
    const int left = row[std::max(i - 1, 0)], right = row[std::min(i + 1, count - 1)];
    int16_t* o = out + 4 * (i - first);
    o[0] = static_cast<int16_t>(5 * row[i] + 3 * left);
    o[1] = static_cast<int16_t>(7 * row[i] + left);
    o[2] = static_cast<int16_t>(7 * row[i] + right);
    o[3] = static_cast<int16_t>(5 * row[i] + 3 * right);
  };
  const int from = std::max(first, 1), to = std::min(last, count - 1);
  if (from > first) sample(first);
  int16_t* o = out + 4 * (from - first);
  const uint8_t* s = row + from;
  for (int j = 0; j < to - from; ++j) {
    o[4 * j] = static_cast<int16_t>(5 * s[j] + 3 * s[j - 1]);
    o[4 * j + 1] = static_cast<int16_t>(7 * s[j] + s[j - 1]);
    o[4 * j + 2] = static_cast<int16_t>(7 * s[j] + s[j + 1]);
    o[4 * j + 3] = static_cast<int16_t>(5 * s[j] + 3 * s[j + 1]);
  }
  for (int i = std::max(to, from); i < last; ++i) sample(i);
}

}  // namespace SIMD_ISA_NAMESPACE
}  // namespace dravik::display

#endif
