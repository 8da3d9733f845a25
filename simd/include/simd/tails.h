// The tails of the SIMD rows, for every kernel family. A row works in steps
// of a fixed number of pixels or bytes; what no whole step covers is done in
// one of two ways, named in each row file's opening comment:
//  - overlap: the last step is moved back to end at the row's end,
//    overlapping the one before. For rows that write each byte from their
//    input alone: out of place, or a fill.
//  - stack: the rest is copied to a buffer of one step, run there and copied
//    back. For rows in place that would change a byte twice (a swap), or
//    whose output may be one of their inputs (a blend).
//  - mask: the last step loads and stores only the bytes that remain, under
//    a mask (AVX-512: bytes masked off are neither read nor written, and
//    cannot fault). For any row, in place or not, short ones too.
// A row shorter than one step goes through a buffer of one step, or to the
// reference row, either way. No row reads or writes a byte outside its own
// region.
#ifndef SIMD_TAILS_H
#define SIMD_TAILS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "simd/isa.h"

namespace simd {
namespace SIMD_ISA_NAMESPACE {

// step(x) for x = 0, kStep, 2 kStep ... while a whole step fits in count,
// then once at count - kStep when some remain. count must be at least kStep.
template <int kStep, typename Step>
void StepsOverlapped(int count, Step step) {
  int x = 0;
  for (; x + kStep <= count; x += kStep) step(x);
  if (x < count) step(count - kStep);
}

// step(x, n) for x = 0, kStep, 2 kStep ... with n = kStep while a whole step
// fits in count, then once with n = count - x, the rest (tail: mask).
template <int kStep, typename Step>
void StepsMasked(int count, Step step) {
  int x = 0;
  for (; x + kStep <= count; x += kStep) step(x, kStep);
  if (x < count) step(x, count - x);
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

// step(a, b, out) on every whole step of kBytes of count bytes, out possibly
// a or b; the rest from copies of a and b in buffers of kBytes (zeros past
// the rest) into a third, of which the rest goes to out.
template <int kBytes, typename Step>
void StepsOfTwoThroughStack(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t count, Step step) {
  size_t o = 0;
  for (; o + kBytes <= count; o += kBytes) step(a + o, b + o, out + o);
  const size_t rest = count - o;
  if (rest == 0) return;
  alignas(32) uint8_t bufferA[kBytes] = {};
  alignas(32) uint8_t bufferB[kBytes] = {};
  alignas(32) uint8_t result[kBytes];
  std::memcpy(bufferA, a + o, rest);
  std::memcpy(bufferB, b + o, rest);
  step(bufferA, bufferB, result);
  std::memcpy(out + o, result, rest);
}

// step(x, a, b, t, out) at pixel x = 0, kPixels, 2 kPixels ... of count
// pixels of kPixelBytes bytes in a, b and out and one uint16_t each in t,
// out possibly a or b; the rest from copies in buffers of one step (zeros
// past the rest) into a third, of which the rest goes to out. x is the
// step's first pixel in the row either way.
template <int kPixels, int kPixelBytes, typename Step>
void PixelStepsThroughStack(const uint8_t* a, const uint8_t* b, const uint16_t* t, uint8_t* out, int count,
                            Step step) {
  constexpr size_t kBytes = static_cast<size_t>(kPixels) * kPixelBytes;
  int x = 0;
  for (; x + kPixels <= count; x += kPixels) {
    const size_t o = static_cast<size_t>(x) * kPixelBytes;
    step(x, a + o, b + o, t + x, out + o);
  }
  if (x == count) return;
  const size_t o = static_cast<size_t>(x) * kPixelBytes;
  const size_t rest = static_cast<size_t>(count - x) * kPixelBytes;
  alignas(32) uint8_t bufferA[kBytes] = {};
  alignas(32) uint8_t bufferB[kBytes] = {};
  alignas(32) uint16_t bufferT[kPixels] = {};
  alignas(32) uint8_t result[kBytes];
  std::memcpy(bufferA, a + o, rest);
  std::memcpy(bufferB, b + o, rest);
  std::memcpy(bufferT, t + x, static_cast<size_t>(count - x) * sizeof(uint16_t));
  step(x, bufferA, bufferB, bufferT, result);
  std::memcpy(out + o, result, rest);
}

// step(p, v) on every whole step of kPixels pixels of kPixelBytes bytes at
// pixels, changed in place, with one byte each of perPixel at v; the rest
// from copies in buffers of one step (zeros past the rest), of which the
// rest goes back.
template <int kPixels, int kPixelBytes, typename Step>
void PixelStepsInPlaceThroughStack(uint8_t* pixels, const uint8_t* perPixel, int count, Step step) {
  int x = 0;
  for (; x + kPixels <= count; x += kPixels)
    step(pixels + static_cast<size_t>(x) * kPixelBytes, perPixel + x);
  if (x == count) return;
  const size_t o = static_cast<size_t>(x) * kPixelBytes;
  const size_t rest = static_cast<size_t>(count - x) * kPixelBytes;
  alignas(32) uint8_t buffer[static_cast<size_t>(kPixels) * kPixelBytes] = {};
  alignas(32) uint8_t values[kPixels] = {};
  std::memcpy(buffer, pixels + o, rest);
  std::memcpy(values, perPixel + x, static_cast<size_t>(count - x));
  step(buffer, values);
  std::memcpy(pixels + o, buffer, rest);
}

}  // namespace SIMD_ISA_NAMESPACE
}  // namespace simd

#endif
