/*
 * Runs ApplyOrientation with the values 1 to 8 on one 3 x 2 picture. Each case lists which stored
 * pixel belongs at each upright place, and the expected bytes come from that list through the
 * generator that also made the stored picture, so both sides share one row order and can be
 * compared byte for byte.
 */
#include "show/picture/orientation.h"

#include <gtest/gtest.h>

#include "support/test_pictures.h"

namespace dravik::show {
namespace {

std::vector<unsigned char> Plain(const PixelBytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Stored picture 3 wide, 2 high; for each orientation the upright picture,
// written as the stored (x, y) each upright pixel comes from.
TEST(Orientation, EveryOrientationShowsThePictureUpright) {
  const int w = 3, h = 2;
  const auto bytes = testpic::BottomUpBgr(w, h, testpic::Distinct);
  const Picture stored{w, h, PixelBytes(bytes.begin(), bytes.end())};
  struct Case {
    int orientation;
    int width, height;
    std::vector<std::pair<int, int>> sources;  // upright pixels, top row first
  };
  const Case cases[] = {
      {1, 3, 2, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
      {2, 3, 2, {{2, 0}, {1, 0}, {0, 0}, {2, 1}, {1, 1}, {0, 1}}},
      {3, 3, 2, {{2, 1}, {1, 1}, {0, 1}, {2, 0}, {1, 0}, {0, 0}}},
      {4, 3, 2, {{0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}}},
      {5, 2, 3, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
      {6, 2, 3, {{0, 1}, {0, 0}, {1, 1}, {1, 0}, {2, 1}, {2, 0}}},  // turned clockwise
      {7, 2, 3, {{2, 1}, {2, 0}, {1, 1}, {1, 0}, {0, 1}, {0, 0}}},
      {8, 2, 3, {{2, 0}, {2, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1}}},
  };
  for (const Case& c : cases) {
    const Picture upright = ApplyOrientation(stored, c.orientation);
    // A wrong size ends the test here, before bytes of another shape are compared.
    ASSERT_EQ(upright.width, c.width);
    ASSERT_EQ(upright.height, c.height);
    const auto expected = testpic::BottomUpBgr(c.width, c.height, [&](int x, int y) {
      // Row by row from the top: for orientation 6, upright (1, 0) is entry 0 * 2 + 1 = 1, the
      // stored (0, 0).
      const auto source = c.sources[y * c.width + x];
      return testpic::Distinct(source.first, source.second);
    });
    EXPECT_EQ(Plain(upright.bgr), expected) << "orientation " << c.orientation;
  }
}

}  // namespace
}  // namespace dravik::show
