// Set, copy, mirror, swap and convert at every CPU level, on awkward
// geometries inside guarded buffers: each level gives the expected bytes and
// changes nothing outside its regions.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "guarded_planes.h"
#include "operations.h"
#include "simd/cpu.h"
#include "support/every_level.h"
#include "support/guarded_image.h"
#include "support/kernel_report.h"

namespace tessaline {
namespace {

using test::Context;
using test::GuardedImage;
using test::GuardedPlanes;
using test::OutsideUnchanged;
using test::SameRegion;

struct Geometry {
  int width;
  int height;
  int stepExtra;    // bytes between the end of a row and the start of the next
  bool guardAfter;  // false: the region ends at its buffer's last byte
};

// Widths around the 16-, 32- and 64-byte vectors and the 16-, 21-, 32- and
// 64-pixel steps.
const Geometry kGeometries[] = {
    {1, 1, 0, false},   {1, 4, 2, true},   {2, 3, 0, true},    {3, 5, 7, false},   {5, 2, 1, true},
    {6, 3, 0, false},   {10, 1, 0, false}, {11, 3, 4, true},   {15, 3, 0, false},  {16, 4, 13, true},
    {17, 5, 0, false},  {21, 2, 0, false}, {31, 3, 2, true},   {32, 2, 0, false},  {33, 7, 5, false},
    {47, 3, 0, true},   {48, 3, 1, false}, {63, 1, 0, false},  {64, 3, 3, true},   {65, 5, 0, false},
    {97, 3, 11, false}, {127, 3, 1, true}, {129, 2, 0, false}, {190, 2, 0, false}, {1920, 3, 0, false},
    {1921, 2, 5, true},
};

std::string Describe(const Geometry& g) {
  return std::to_string(g.width) + " x " + std::to_string(g.height) + ", gap " + std::to_string(g.stepExtra) +
         (g.guardAfter ? "" : ", ends at its buffer's last byte");
}

TessalineSize Roi(const Geometry& g) {
  return {g.width, g.height};
}

// A pixel region of the geometry, filled from seed; extraGap widens its step.
GuardedImage Pixels(const Geometry& g, uint32_t seed, int extraGap = 0) {
  return GuardedImage(3 * g.width, g.height, 3 * g.width + g.stepExtra + extraGap, g.guardAfter, seed);
}

// The level is the parameter; each test runs the whole table of geometries.
class EveryLevel : public dravik::test::EveryLevelTest {
 protected:
  Kernels kernels() const { return KernelsFor(GetParam()); }
  std::string At(const Geometry& g, const std::string& more = "") const {
    return Context(GetParam(), Describe(g) + more);
  }
};

TEST_P(EveryLevel, SetFillsTheRegion) {
  const uint8_t value[3] = {0x12, 0xA5, 0xFE};
  for (const Geometry& g : kGeometries) {
    std::vector<uint8_t> expected;
    for (int i = 0; i < g.width * g.height; ++i) expected.insert(expected.end(), value, value + 3);
    GuardedImage dst = Pixels(g, 1);
    ASSERT_EQ(Set(kernels(), value, dst.data(), dst.step(), Roi(g)), TESSALINE_OK) << At(g);
    EXPECT_TRUE(SameRegion("set", 3, expected, dst, At(g)));
    EXPECT_TRUE(OutsideUnchanged("set", dst, At(g)));
  }
}

// Copy has no rows of its own: one run of the table.
TEST(EveryGeometry, CopyMovesRowsBetweenSteps) {
  for (const Geometry& g : kGeometries) {
    const GuardedImage src = Pixels(g, 2);
    GuardedImage dst = Pixels(g, 3, 5);
    ASSERT_EQ(Copy(src.data(), src.step(), dst.data(), dst.step(), Roi(g)), TESSALINE_OK);
    EXPECT_TRUE(SameRegion("copy", 3, src, dst, Describe(g)));
    EXPECT_TRUE(OutsideUnchanged("copy", dst, Describe(g)));
  }
}

// Pixel (x, y) of the result of mirroring region, rows of 3 x width bytes.
std::vector<uint8_t> Mirrored(const std::vector<uint8_t>& region, int width, int height, int axis) {
  std::vector<uint8_t> out(region.size());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int fromX = axis == TESSALINE_AXIS_HORIZONTAL ? x : width - 1 - x;
      int fromY = axis == TESSALINE_AXIS_VERTICAL ? y : height - 1 - y;
      for (int c = 0; c < 3; ++c) {
        out[3 * (y * width + x) + c] = region[3 * (fromY * width + fromX) + c];
      }
    }
  }
  return out;
}

TEST_P(EveryLevel, MirrorOnEachAxis) {
  for (const Geometry& g : kGeometries) {
    const GuardedImage src = Pixels(g, 4);
    for (int axis : {TESSALINE_AXIS_HORIZONTAL, TESSALINE_AXIS_VERTICAL, TESSALINE_AXIS_BOTH}) {
      const std::vector<uint8_t> expected = Mirrored(src.Region(), g.width, g.height, axis);
      const std::string at = At(g, ", axis " + std::to_string(axis));
      GuardedImage dst = Pixels(g, 5, 3);
      ASSERT_EQ(Mirror(kernels(), src.data(), src.step(), dst.data(), dst.step(), Roi(g), axis), TESSALINE_OK)
          << at;
      EXPECT_TRUE(SameRegion("mirror", 3, expected, dst, at));
      EXPECT_TRUE(OutsideUnchanged("mirror", dst, at));
    }
    EXPECT_TRUE(src.Unchanged()) << At(g);
  }
}

// A destination of 4 MB or more is streamed past the cache when its rows
// start 16-byte aligned, as these do.
TEST_P(EveryLevel, MirrorStreamsTheSameBytesOnALargeRegion) {
  constexpr int kWidth = 1110, kHeight = 1300, kStep = 3 * kWidth + 14;
  const GuardedImage src(3 * kWidth, kHeight, kStep, false, 11);
  for (int axis : {TESSALINE_AXIS_VERTICAL, TESSALINE_AXIS_BOTH}) {
    const std::vector<uint8_t> expected = Mirrored(src.Region(), kWidth, kHeight, axis);
    const std::string at = Context(level(), "1110 x 1300, streamed, axis " + std::to_string(axis));
    GuardedImage dst(3 * kWidth, kHeight, kStep, false, 12);
    ASSERT_EQ(Mirror(kernels(), src.data(), kStep, dst.data(), kStep, {kWidth, kHeight}, axis), TESSALINE_OK)
        << at;
    EXPECT_TRUE(SameRegion("mirror", 3, expected, dst, at));
    EXPECT_TRUE(OutsideUnchanged("mirror", dst, at));
  }
}

TEST_P(EveryLevel, SwapReordersInPlace) {
  const int orders[][3] = {{2, 1, 0}, {1, 2, 0}, {2, 0, 1}, {0, 0, 0}, {2, 2, 1}, {0, 1, 2}};
  for (const Geometry& g : kGeometries) {
    for (const auto& order : orders) {
      const std::vector<uint8_t> before = Pixels(g, 6).Region();
      std::vector<uint8_t> expected(before.size());
      for (size_t p = 0; p < before.size(); p += 3) {
        for (int c = 0; c < 3; ++c) expected[p + c] = before[p + order[c]];
      }
      const std::string at =
          At(g, ", order " + std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
      GuardedImage image = Pixels(g, 6);
      ASSERT_EQ(SwapChannels(kernels(), image.data(), image.step(), Roi(g), order), TESSALINE_OK) << at;
      EXPECT_TRUE(SameRegion("swap", 3, expected, image, at));
      EXPECT_TRUE(OutsideUnchanged("swap", image, at));
    }
  }
}

TEST_P(EveryLevel, ConvertMatchesTheReference) {
  for (const Geometry& g : kGeometries) {
    const GuardedImage src = Pixels(g, 10);
    GuardedPlanes reference(g.width, g.height, g.stepExtra, g.guardAfter);
    ASSERT_EQ(reference.Convert(ReferenceKernels(), src, Roi(g)), TESSALINE_OK);
    GuardedPlanes planes(g.width, g.height, g.stepExtra, g.guardAfter);
    ASSERT_EQ(planes.Convert(kernels(), src, Roi(g)), TESSALINE_OK) << At(g);
    EXPECT_TRUE(test::SamePlanes(reference, planes, At(g)));
    EXPECT_TRUE(src.Unchanged()) << At(g);
  }
}

DRAVIK_INSTANTIATE_EVERY_LEVEL(Levels, EveryLevel);

}  // namespace
}  // namespace tessaline
