// The tails of the SIMD rows. A row works in steps of a fixed number of
// pixels or bytes; what no whole step covers is done in one of two ways,
// named in each row file's opening comment:
//  - overlap: the last step is moved back to end at the row's end,
//    overlapping the one before. For rows that write each byte from their
//    input alone: out of place, or a fill.
//  - stack: the rest is copied to a buffer of one step, run there and copied
//    back. For rows in place that would change a byte twice (a swap).
// A row shorter than one step goes through a buffer of one step either way.
// No row reads or writes a byte outside its own region.
#ifndef TESSALINE_ROW_TAILS_H
#define TESSALINE_ROW_TAILS_H

#include <cstdint>
#include <cstring>

#include "isa.h"

namespace tessaline {
namespace TESSALINE_ISA_NAMESPACE {

// step(x) for x = 0, kStep, 2 kStep ... while a whole step fits in count,
// then once at count - kStep when some remain. count must be at least kStep.
template <int kStep, typename Step>
void StepsOverlapped(int count, Step step) {
  int x = 0;
  for (; x + kStep <= count; x += kStep) step(x);
  if (x < count) step(count - kStep);
}

// step(p) on every whole step of kBytes of the bytes at row, then on a copy
// of the rest in a buffer of kBytes, which then goes back.
template <int kBytes, typename Step>
void StepsInPlaceThroughStack(uint8_t* row, int bytes, Step step) {
  int o = 0;
  for (; o + kBytes <= bytes; o += kBytes) step(row + o);
  if (o < bytes) {
    alignas(32) uint8_t buffer[kBytes] = {};
    std::memcpy(buffer, row + o, static_cast<size_t>(bytes - o));
    step(buffer);
    std::memcpy(row + o, buffer, static_cast<size_t>(bytes - o));
  }
}

}  // namespace TESSALINE_ISA_NAMESPACE
}  // namespace tessaline

#endif
