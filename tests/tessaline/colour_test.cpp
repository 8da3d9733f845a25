// The reference conversion against the exact studio-range formulas of the
// header: Y per pixel, Cb and Cr from the mean colour of each 2 x 2 block
// (of the pixels it has at an odd last column or row).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "guarded_planes.h"
#include "operations.h"
#include "simd/cpu.h"
#include "support/guarded_image.h"
#include "support/kernel_report.h"

namespace tessaline {
namespace {

using test::GuardedImage;
using test::GuardedPlanes;

double ExactY(double r, double g, double b) {
  return 16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255;
}
double ExactCb(double r, double g, double b) {
  return 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255;
}
double ExactCr(double r, double g, double b) {
  return 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255;
}

// The largest distance of any sample of planes from the formulas for src.
double LargestError(const GuardedImage& src, const GuardedPlanes& planes, int width, int height) {
  double largest = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = src.row(y) + 3 * x;
      largest = std::max(largest, std::fabs(planes.y.row(y)[x] - ExactY(p[0], p[1], p[2])));
    }
  }
  for (int by = 0; by < (height + 1) / 2; ++by) {
    for (int bx = 0; bx < (width + 1) / 2; ++bx) {
      double sum[3] = {0, 0, 0};
      int count = 0;
      for (int y = 2 * by; y < std::min(2 * by + 2, height); ++y) {
        for (int x = 2 * bx; x < std::min(2 * bx + 2, width); ++x, ++count) {
          for (int c = 0; c < 3; ++c) sum[c] += src.row(y)[3 * x + c];
        }
      }
      const double r = sum[0] / count, g = sum[1] / count, b = sum[2] / count;
      largest = std::max(largest, std::fabs(planes.u.row(by)[bx] - ExactCb(r, g, b)));
      largest = std::max(largest, std::fabs(planes.v.row(by)[bx] - ExactCr(r, g, b)));
    }
  }
  return largest;
}

// A width x height source whose pixel (x, y) is colour(x, y).
template <typename Colour>
GuardedImage Source(int width, int height, Colour colour) {
  GuardedImage src(3 * width, height, 3 * width, true);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) colour(x, y, src.row(y) + 3 * x);
  }
  return src;
}

// Converts src with the reference and checks it against the formulas, then
// every SIMD level against the reference.
void ExpectWithinOneOfTheFormulas(const GuardedImage& src, int width, int height) {
  GuardedPlanes reference(width, height);
  ASSERT_EQ(reference.Convert(ReferenceKernels(), src, {width, height}), TESSALINE_OK);
  EXPECT_TRUE(reference.OutsideUnchanged());
  const double error = LargestError(src, reference, width, height);
  EXPECT_LE(error, 1.0);
  // Rounded rather than truncated: the fixed-point error stays near one half.
  EXPECT_LT(error, 0.6);
  const std::string geometry = std::to_string(width) + " x " + std::to_string(height);
  for (CpuLevel level : simd::LevelsOfThisCpu()) {
    GuardedPlanes planes(width, height);
    ASSERT_EQ(planes.Convert(KernelsFor(level), src, {width, height}), TESSALINE_OK);
    EXPECT_TRUE(test::SamePlanes(reference, planes, test::Context(level, geometry)));
  }
}

TEST(Colour, LatticeOfColoursWithinOneOfTheFormulas) {
  // Red and green along a row, blue down the rows, every channel 0, 3, .., 255.
  constexpr int kSteps = 86;
  const GuardedImage src = Source(kSteps * kSteps, kSteps, [](int x, int y, uint8_t* p) {
    p[0] = static_cast<uint8_t>(3 * (x / kSteps));
    p[1] = static_cast<uint8_t>(3 * (x % kSteps));
    p[2] = static_cast<uint8_t>(3 * y);
  });
  ExpectWithinOneOfTheFormulas(src, kSteps * kSteps, kSteps);
}

TEST(Colour, OddLastColumnAndRowUseThePixelsTheyHave) {
  // Saturated colours that move the mean far when a block counts a pixel it lacks.
  for (const TessalineSize size : {TessalineSize{9, 7}, TessalineSize{1, 1}, TessalineSize{3, 2},
                                   TessalineSize{2, 3}, TessalineSize{65, 5}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    const GuardedImage src = Source(size.width, size.height, [](int x, int y, uint8_t* p) {
      p[0] = (x + y) % 2 ? 255 : 0;
      p[1] = x % 3 ? 0 : 255;
      p[2] = y % 2 ? 255 : 20;
    });
    ExpectWithinOneOfTheFormulas(src, size.width, size.height);
  }
}

TEST(Colour, GreyGivesNeutralChromaAndStudioLuma) {
  // Grey g in the block at column g, over an odd width and height.
  const GuardedImage src =
      Source(511, 3, [](int x, int, uint8_t* p) { p[0] = p[1] = p[2] = static_cast<uint8_t>(x / 2); });
  for (CpuLevel level : simd::LevelsOfThisCpu()) {
    SCOPED_TRACE(simd::CpuLevelName(level));
    GuardedPlanes planes(511, 3);
    ASSERT_EQ(planes.Convert(KernelsFor(level), src, {511, 3}), TESSALINE_OK);
    for (int by = 0; by < 2; ++by) {
      for (int bx = 0; bx < 256; ++bx) {
        ASSERT_EQ(planes.u.row(by)[bx], 128) << "grey " << bx;
        ASSERT_EQ(planes.v.row(by)[bx], 128) << "grey " << bx;
      }
    }
    EXPECT_EQ(planes.y.row(0)[0], 16);
    EXPECT_EQ(planes.y.row(2)[510], 235);
  }
}

}  // namespace
}  // namespace tessaline
