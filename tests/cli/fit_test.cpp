/*
 * Checks how a picture is sized for a frame: letterboxing with square and non-square pixels, the
 * limits on the resampled size, and when centring or stretching needs no resampling. needed_size
 * is held to the sizes such plans lead to.
 */
#include "fit.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

TEST(Fit, LetterboxKeepsTheShapeOnTheScreen) {
  struct Case {
    Size picture, frame;
    double pixel_aspect;
    FitPlan plan;
  };
  // Width over height of one pixel: 4 / 3 * 576 / 720 = 1.067. A 1920x1080 picture across all 720
  // columns is thus 768 square units wide and takes 768 * 9 / 16 = 432 lines.
  const double pal_4_3 = 4.0 / 3.0 * 576 / 720;
  const double pal_16_9 = 16.0 / 9.0 * 576 / 720;
  const Case cases[] = {
      {{1920, 1080}, {720, 576}, 1.0, {true, {720, 405}}},
      {{1920, 1080}, {720, 576}, pal_4_3, {true, {720, 432}}},   // 16:9 photo in a 4:3 DVD frame
      {{1920, 1080}, {720, 576}, pal_16_9, {true, {720, 576}}},  // fills a 16:9 DVD frame
      {{1000, 1000}, {720, 576}, pal_4_3, {true, {540, 576}}},   // a square shows square
      {{100, 50}, {720, 576}, 1.0, {true, {720, 360}}},          // small pictures grow
      {{720, 360}, {720, 576}, 1.0, {false, {720, 360}}},        // already fits exactly
      {{3000, 1}, {720, 576}, 1.0, {true, {720, 1}}},
  };
  for (const Case& c : cases) {
    const FitPlan plan = plan_fit(c.picture, c.frame, FitMode::Letterbox, c.pixel_aspect);
    EXPECT_EQ(plan.resample, c.plan.resample) << c.picture.width << "x" << c.picture.height;
    EXPECT_EQ(plan.target, c.plan.target) << plan.target.width << "x" << plan.target.height;
  }
}

TEST(Fit, ResampledWidthNeverPassesTheFrame) {
  // Tall pictures in a frame whose width the resampler's rounding could pass.
  for (int height = 1; height <= 400; ++height) {
    for (const Size frame : {Size{8, 4}, Size{12, 10}, Size{720, 576}}) {
      const FitPlan plan = plan_fit({999, height}, frame, FitMode::Letterbox, 1.0);
      // Rounds the width up to a multiple of 4 before comparing: a target of 9 to 12 counts as 12
      // and still fits the frame 12 wide, while 13 would count as 16.
      EXPECT_LE((plan.target.width + 3) / 4 * 4, frame.width);
      EXPECT_LE(plan.target.height, frame.height);
      EXPECT_GE(plan.target.width, 1);
    }
  }
}

TEST(Fit, CenterAndStretch) {
  const Size frame{720, 576};
  EXPECT_FALSE(plan_fit({333, 201}, frame, FitMode::Center, 1.0).resample);
  // Center keeps a picture that fits, but 1440 columns pass the 720 of the frame, so both sides
  // are halved and 576 lines become 288.
  const FitPlan down = plan_fit({1440, 576}, frame, FitMode::Center, 1.0);
  EXPECT_TRUE(down.resample);
  EXPECT_EQ(down.target, (Size{720, 288}));

  const FitPlan up = plan_fit({333, 201}, frame, FitMode::Stretch, 1.0);
  EXPECT_TRUE(up.resample);
  EXPECT_EQ(up.target, frame);
  EXPECT_FALSE(plan_fit({1440, 100}, frame, FitMode::Stretch, 1.0).resample);  // the writer stretches
  EXPECT_FALSE(plan_fit(frame, frame, FitMode::Stretch, 1.0).resample);
}

TEST(Fit, NeededSizeIsWhatTheFitUses) {
  const Size frame{720, 576};
  EXPECT_EQ(needed_size({1920, 1080}, frame, FitMode::Letterbox, 1.0), (Size{720, 405}));
  EXPECT_EQ(needed_size({4000, 3000}, frame, FitMode::Stretch, 1.0), frame);
  // Smaller than the frame on both sides, so centring needs no more than the picture's own size.
  EXPECT_EQ(needed_size({300, 200}, frame, FitMode::Center, 1.0), (Size{300, 200}));
}

}  // namespace
}  // namespace cli
