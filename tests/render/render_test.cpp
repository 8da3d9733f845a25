#include <gtest/gtest.h>

#include "render/render.h"

namespace dravik::show::render {
namespace {

TEST(Render, WholePictureOfSolidPictureIsThePictureAndBars) {
  std::vector<unsigned char> bgr(8 * 4 * 3, 200);
  PreparedPicture prepared = Prepare(std::move(bgr), 8, 4);
  const FrameGeometry frame{16, 16, 1.0};
  std::vector<unsigned char> canvas(16 * 16 * 3, 7);
  ASSERT_TRUE(RenderWindow(prepared, WholePicture(8, 4, frame), frame, 0x00112233, {canvas.data(), 16, 16}));
  EXPECT_EQ(canvas[0], 0x11);
  EXPECT_EQ(canvas[(8 * 16 + 8) * 3], 200);
}

}  // namespace
}  // namespace dravik::show::render
