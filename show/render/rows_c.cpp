// The reference rows: the plain arithmetic every level reproduces.
#define SIMD_ISA_C
#include <cassert>

#include "rows.h"
#include "simd/isa.h"

namespace dravik::show::render {

// Computes the scaling, blending and text rows one sample at a time in plain integers.
// VerticalRowC leaves its sums unshifted, and HorizontalRowC takes such samples as temp and shifts
// once for both weights, so a scaled pixel is rounded only once. The masked blend gets a weight
// per pixel from MaskWeight, while the plain blend has one for the whole row.
void VerticalRowC(const uint8_t* top, const uint8_t* bottom, int count, int fy, int16_t* out) {
  assert(count >= 0 && fy >= 0 && fy <= kWeightOne);
  const int fTop = kWeightOne - fy;
  for (int i = 0; i < count; ++i) out[i] = static_cast<int16_t>(top[i] * fTop + bottom[i] * fy);
}

void HorizontalRowC(const int16_t* temp, const int32_t* column, const uint32_t* weight, int count,
                    uint8_t* out) {
  assert(count >= 0);
  constexpr int kShift = 2 * kWeightBits;
  constexpr int kRound = 1 << (kShift - 1);
  for (int i = 0; i < count; ++i) {
    const int16_t* left = temp + kLevelPixelBytes * column[i];
    const int16_t* right = left + kLevelPixelBytes;
    // The left weight is in the low 16 bits and the right one in the high 16, as the vector rows'
    // madd expects them.
    const int wLeft = static_cast<int>(weight[i] & 0xFFFF);
    const int wRight = static_cast<int>(weight[i] >> 16);
    for (int c = 0; c < 3; ++c) {
      out[3 * i + c] = static_cast<uint8_t>((left[c] * wLeft + right[c] * wRight + kRound) >> kShift);
    }
  }
}

void BlendRowC(const uint8_t* a, const uint8_t* b, size_t count, int w, uint8_t* out) {
  assert(w >= 0 && w <= kBlendOne);
  const int wA = kBlendOne - w;
  for (size_t i = 0; i < count; ++i) {
    out[i] = static_cast<uint8_t>((a[i] * wA + b[i] * w + kBlendOne / 2) >> kBlendBits);
  }
}

void MaskedBlendRowC(const uint8_t* a, const uint8_t* b, const uint16_t* t, const MaskBlock* blocks,
                     int count, int position, bool smooth, uint8_t* out) {
  assert(count >= 0);
  for (int i = 0; i < count; ++i) {
    const int w = MaskWeight(blocks[i / kMaskBlock], t[i], position, smooth);
    for (int c = 0; c < 3; ++c) {
      const int j = 3 * i + c;
      out[j] = static_cast<uint8_t>((a[j] * (kBlendOne - w) + b[j] * w + kBlendOne / 2) >> kBlendBits);
    }
  }
}

void CoverRowC(uint8_t* bgr, const uint8_t* coverage, int count, const uint8_t* colour, int opacity) {
  assert(count >= 0 && opacity >= 0 && opacity <= 255);
  for (int i = 0; i < count; ++i, bgr += 3) {
    const int p = coverage[i] * opacity;
    // Divides by 255 with rounding and no division: 255 * 255 = 65025 gives (65025 + 254 + 128) >>
    // 8 = 255.
    const int w = (p + (p >> 8) + 128) >> 8;
    // Stretches 0 to 255 to 0 to 256, so full coverage replaces the pixel entirely: 255 becomes
    // 256, 127 stays 127.
    const int v = w + (w >> 7);
    for (int c = 0; c < 3; ++c) {
      bgr[c] = static_cast<uint8_t>((bgr[c] * (kBlendOne - v) + colour[c] * v + kBlendOne / 2) >> kBlendBits);
    }
  }
}

}  // namespace dravik::show::render
