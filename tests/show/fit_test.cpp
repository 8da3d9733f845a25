#include "show/fit.h"
#include "show/pixel_aspect.h"

#include <gtest/gtest.h>

namespace dravik::show {
namespace {

TEST(Fit, LetterboxKeepsTheShapeOnTheScreen) {
  struct Case {
    Size picture, frame;
    double pixelAspect;
    FitPlan plan;
  };
  const double pal43 = 4.0 / 3.0 * 576 / 720;
  const double pal169 = 16.0 / 9.0 * 576 / 720;
  const Case cases[] = {
      {{1920, 1080}, {720, 576}, 1.0, {true, {720, 405}}},
      {{1920, 1080}, {720, 576}, pal43, {true, {720, 432}}},   // 16:9 photo in a 4:3 DVD frame
      {{1920, 1080}, {720, 576}, pal169, {true, {720, 576}}},  // fills a 16:9 DVD frame
      {{1000, 1000}, {720, 576}, pal43, {true, {540, 576}}},   // a square shows square
      {{100, 50}, {720, 576}, 1.0, {true, {720, 360}}},        // small pictures grow
      {{720, 360}, {720, 576}, 1.0, {false, {720, 360}}},      // already fits exactly
      {{3000, 1}, {720, 576}, 1.0, {true, {720, 1}}},
  };
  for (const Case& c : cases) {
    const FitPlan plan = PlanFit(c.picture, c.frame, FitMode::kLetterbox, c.pixelAspect);
    EXPECT_EQ(plan.resample, c.plan.resample) << c.picture.width << "x" << c.picture.height;
    EXPECT_EQ(plan.target, c.plan.target) << plan.target.width << "x" << plan.target.height;
  }
}

TEST(Fit, ResampledWidthNeverPassesTheFrame) {
  // Tall pictures in a frame whose width the resampler's rounding could pass.
  for (int height = 1; height <= 400; ++height) {
    for (const Size frame : {Size{8, 4}, Size{12, 10}, Size{720, 576}}) {
      const FitPlan plan = PlanFit({999, height}, frame, FitMode::kLetterbox, 1.0);
      EXPECT_LE((plan.target.width + 3) / 4 * 4, frame.width);
      EXPECT_LE(plan.target.height, frame.height);
      EXPECT_GE(plan.target.width, 1);
    }
  }
}

TEST(Fit, CenterAndStretch) {
  const Size frame{720, 576};
  EXPECT_FALSE(PlanFit({333, 201}, frame, FitMode::kCenter, 1.0).resample);
  const FitPlan down = PlanFit({1440, 576}, frame, FitMode::kCenter, 1.0);
  EXPECT_TRUE(down.resample);
  EXPECT_EQ(down.target, (Size{720, 288}));

  // Unscaled on the screen: only the pixel shape is made up for.
  const FitPlan shaped = PlanFit({320, 200}, frame, FitMode::kCenter, 16.0 / 9.0 * 576 / 720);
  EXPECT_TRUE(shaped.resample);
  EXPECT_EQ(shaped.target, (Size{225, 200}));
  // Too wide once shown: letterboxed down.
  EXPECT_EQ(PlanFit({700, 300}, frame, FitMode::kCenter, 0.9).target, (Size{720, 278}));

  const FitPlan up = PlanFit({333, 201}, frame, FitMode::kStretch, 1.0);
  EXPECT_TRUE(up.resample);
  EXPECT_EQ(up.target, frame);
  EXPECT_FALSE(PlanFit({1440, 100}, frame, FitMode::kStretch, 1.0).resample);  // the writer stretches
  EXPECT_FALSE(PlanFit(frame, frame, FitMode::kStretch, 1.0).resample);
}

TEST(Fit, NeededSizeIsWhatTheFitUses) {
  const Size frame{720, 576};
  EXPECT_EQ(NeededSize({1920, 1080}, frame, FitMode::kLetterbox, 1.0), (Size{720, 405}));
  EXPECT_EQ(NeededSize({4000, 3000}, frame, FitMode::kStretch, 1.0), frame);
  EXPECT_EQ(NeededSize({300, 200}, frame, FitMode::kCenter, 1.0), (Size{300, 200}));
}

}  // namespace
TEST(PixelAspect, TheHeadersSampleAspectIsTheShapeFittingDrawsWith) {
  struct Case {
    long displayW, displayH;
    Size frame;
    SampleAspect sample;
    Size photo169;  // a 1920 x 1080 photo letterboxed with that pixel shape
  };
  const Case cases[] = {
      {4, 3, {720, 576}, {59, 54}, {720, 443}},  // DVD's shape, not 4:3 spread over the frame
      {16, 9, {720, 576}, {118, 81}, {703, 576}},
      {4, 3, {720, 480}, {10, 11}, {720, 368}},
      {16, 9, {704, 480}, {40, 33}, {704, 480}},
      {4, 3, {704, 576}, {59, 54}, {704, 433}},  // PAL's 704 wide frames share the 720 wide ones' shape
      {16, 9, {704, 576}, {118, 81}, {703, 576}},
      {16, 9, {1280, 720}, {1, 1}, {1280, 720}},
      {16, 9, {1920, 1088}, {136, 135}, {1920, 1088}},
      {65537, 1, {4, 65536}, {32769, 1}, {4, 65536}},  // terms kept within the header's room
  };
  for (const Case& c : cases) {
    const SampleAspect sample = SampleAspectFor(c.displayW, c.displayH, c.frame);
    EXPECT_EQ(sample.num, c.sample.num) << c.frame.width << "x" << c.frame.height;
    EXPECT_EQ(sample.den, c.sample.den) << c.frame.width << "x" << c.frame.height;
    const FitPlan plan = PlanFit({1920, 1080}, c.frame, FitMode::kLetterbox, PixelAspect(sample));
    EXPECT_EQ(plan.target, c.photo169) << plan.target.width << "x" << plan.target.height;
  }
  EXPECT_EQ(PixelAspect({0, 0}), 1.0);  // unknown: square
  EXPECT_EQ(PixelAspect({3, 0}), 1.0);
}

}  // namespace dravik::show
