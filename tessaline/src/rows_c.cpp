// Reference rows: plain C++, the truth every SIMD row is tested against.
#define SIMD_ISA_C
#include <cstring>

#include "colour.h"
#include "kernels.h"
#include "resize_samples.h"

namespace tessaline {
namespace SIMD_ISA_NAMESPACE {
namespace {

void SetRowC(const uint8_t value[3], uint8_t* dst, int width) {
  for (int x = 0; x < width; ++x) {
    dst[3 * x] = value[0];
    dst[3 * x + 1] = value[1];
    dst[3 * x + 2] = value[2];
  }
}

// Walks src backwards a pixel at a time, keeping the byte order inside each pixel. The rows must
// not overlap, as early writes would destroy pixels still to be read. The stream hint has no
// effect here.
void MirrorRowC(const uint8_t* src, uint8_t* dst, int width, bool /*stream*/) {
  const uint8_t* last = src + 3 * (width - 1);
  for (int x = 0; x < width; ++x) std::memcpy(dst + 3 * x, last - 3 * x, 3);
}

void SwapRedBlueRowC(uint8_t* row, int width) {
  for (int x = 0; x < width; ++x) {
    // Saved first, because the next line overwrites it.
    uint8_t first = row[3 * x];
    row[3 * x] = row[3 * x + 2];
    row[3 * x + 2] = first;
  }
}

void RgbToYRowC(const uint8_t* rgb, uint8_t* y, int width) {
  for (int x = 0; x < width; ++x) {
    const uint8_t* p = rgb + 3 * x;
    y[x] = static_cast<uint8_t>((kYR * p[0] + kYG * p[1] + kYB * p[2] + kYBias) >> kColourShift);
  }
}

// Takes sums over four pixels, each up to 4 * 255 = 1020, not averages; scaling them back to one
// sample is left to the weights and the shift.
uint8_t Chroma(int r, int g, int b, int cr, int cg, int cb) {
  return static_cast<uint8_t>((cr * r + cg * g + cb * b + kChromaBias) >> kChromaShift);
}

// Writes (width + 1) / 2 samples to each of u and v, one per 2 x 2 block. With width 5, x runs 0,
// 2, 4, and at x = 4 right is 0, so column 4 counts twice in both rows.
void RgbToUVRowC(const uint8_t* rgb0, const uint8_t* rgb1, uint8_t* u, uint8_t* v, int width) {
  for (int x = 0; x < width; x += 2) {
    // An odd last column pairs its pixel with itself.
    int right = x + 1 < width ? 3 : 0;
    const uint8_t* a = rgb0 + 3 * x;
    const uint8_t* b = rgb1 + 3 * x;
    int r = a[0] + a[right] + b[0] + b[right];
    int g = a[1] + a[right + 1] + b[1] + b[right + 1];
    int bl = a[2] + a[right + 2] + b[2] + b[right + 2];
    u[x / 2] = Chroma(r, g, bl, kUR, kUG, kUB);
    v[x / 2] = Chroma(r, g, bl, kVR, kVG, kVB);
  }
}

void RgbToYuvRowsC(const uint8_t* rgb0, const uint8_t* rgb1, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v,
                   int width) {
  RgbToYRowC(rgb0, y0, width);
  RgbToYRowC(rgb1, y1, width);
  RgbToUVRowC(rgb0, rgb1, u, v, width);
}

void ResizeHorizontalRowC(const uint8_t* src, const ResizeColumns& columns, int16_t* dst,
                          const uint8_t* /*upcoming*/) {
  for (int x = 0; x < columns.width; ++x) {
    for (int c = 0; c < 3; ++c) dst[3 * x + c] = ResizeHorizontalSample(src, columns.taps[x], c);
  }
}

// Here count is in single samples, not pixels, and fy applies to the whole row.
void ResizeVerticalRowC(const int16_t* top, const int16_t* bottom, uint8_t* dst, int fy, int count,
                        bool /*stream*/) {
  for (int i = 0; i < count; ++i) dst[i] = ResizeVerticalSample(top[i], bottom[i], fy);
}

}  // namespace
}  // namespace SIMD_ISA_NAMESPACE

const Kernels& ReferenceKernels() {
  using namespace SIMD_ISA_NAMESPACE;
  // Built once, on the first call. The entries are positional, so their order must follow the
  // members of Kernels.
  static const Kernels kernels = {SetRowC,       MirrorRowC,           SwapRedBlueRowC,
                                  RgbToYuvRowsC, ResizeHorizontalRowC, ResizeVerticalRowC};
  return kernels;
}

}  // namespace tessaline
