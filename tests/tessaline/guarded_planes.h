// The Y, Cb and Cr planes of one conversion, each in a guarded block.
#ifndef TESTS_TESSALINE_GUARDED_PLANES_H
#define TESTS_TESSALINE_GUARDED_PLANES_H

#include "guarded_image.h"
#include "operations.h"

namespace tessaline::test {

struct GuardedPlanes {
  // Planes for a width x height source; stepExtra widens the steps, and with
  // guardAfter false each plane ends at its block's last byte.
  GuardedPlanes(int width, int height, int stepExtra = 0, bool guardAfter = true)
      : y(width, height, width + stepExtra, guardAfter, 7),
        u((width + 1) / 2, (height + 1) / 2, (width + 1) / 2 + stepExtra, guardAfter, 8),
        v((width + 1) / 2, (height + 1) / 2, (width + 1) / 2 + 2 * stepExtra, guardAfter, 9) {}

  int Convert(const Kernels& k, const GuardedImage& src, TessalineSize roi) {
    uint8_t* const starts[3] = {y.data(), u.data(), v.data()};
    const int steps[3] = {y.step(), u.step(), v.step()};
    return RgbToYCbCr420(k, src.data(), src.step(), starts, steps, roi);
  }

  bool OutsideUnchanged() const {
    return y.OutsideUnchanged() && u.OutsideUnchanged() && v.OutsideUnchanged();
  }

  GuardedImage y, u, v;
};

}  // namespace tessaline::test

#endif
