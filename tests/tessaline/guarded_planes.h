// The Y, Cb and Cr planes of one conversion, each in a guarded block.
#ifndef TESTS_TESSALINE_GUARDED_PLANES_H
#define TESTS_TESSALINE_GUARDED_PLANES_H

#include <gtest/gtest.h>

#include <string>

#include "operations.h"
#include "support/guarded_image.h"
#include "support/kernel_report.h"

namespace tessaline::test {

using dravik::test::Context;
using dravik::test::GuardedImage;
using dravik::test::OutsideUnchanged;
using dravik::test::SameRegion;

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

// Whether the Y, Cb and Cr planes of actual hold those of expected, with
// nothing outside them changed; every plane that does not, reported.
inline testing::AssertionResult SamePlanes(const GuardedPlanes& expected, const GuardedPlanes& actual,
                                           const std::string& context) {
  const struct {
    const char* name;
    const GuardedImage& expected;
    const GuardedImage& actual;
  } planes[] = {{"Y", expected.y, actual.y}, {"Cb", expected.u, actual.u}, {"Cr", expected.v, actual.v}};
  bool same = true;
  testing::AssertionResult failure = testing::AssertionFailure();
  for (const auto& plane : planes) {
    for (const testing::AssertionResult& result :
         {SameRegion(plane.name, 1, plane.expected, plane.actual, context),
          OutsideUnchanged(plane.name, plane.actual, context)}) {
      if (result) continue;
      failure << (same ? "" : "\n") << result.message();
      same = false;
    }
  }
  return same ? testing::AssertionSuccess() : failure;
}

}  // namespace tessaline::test

#endif
