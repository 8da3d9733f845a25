// The storyboard's layout: every thumbnail placed, the sheet near 4:3.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "show/storyboard.h"

namespace dravik::show {
namespace {

TEST(StoryboardLayout, EveryThumbnailHasAPlaceAndTheSheetIsNearFourByThree) {
  for (int count : {1, 2, 3, 5, 12, 40, 100, 1000}) {
    const StoryboardLayout l = PlanStoryboard(count, 160, {720, 576}, 1.0);
    SCOPED_TRACE(count);
    EXPECT_EQ(l.thumbHeight, 128);
    EXPECT_GE(l.columns * l.rows, count);
    EXPECT_LT((l.rows - 1) * l.columns, count);
    EXPECT_EQ(l.X(count - 1) + l.thumbWidth + kStoryboardGap <= l.sheetWidth, true);
    EXPECT_EQ(l.Y(count - 1) + l.thumbHeight + kStoryboardGap, l.sheetHeight);
    if (count >= 12) {
      const double aspect = static_cast<double>(l.sheetWidth) / l.sheetHeight;
      EXPECT_GT(aspect, 4.0 / 3 / 1.25);
      EXPECT_LT(aspect, 4.0 / 3 * 1.25);
    }
  }
}

TEST(StoryboardLayout, ThumbnailsShowNonSquarePixelsAsTheScreenDoes) {
  // 720 x 576 frame pixels on a 16:9 screen are 64:45 wide.
  EXPECT_EQ(PlanStoryboard(1, 160, {720, 576}, 64.0 / 45).thumbHeight, 90);
  // What --pal --aspect 16:9 draws with: the DVD sample aspect, 118:81.
  EXPECT_EQ(PlanStoryboard(1, 160, {720, 576}, PixelAspect(SampleAspectFor(16, 9, {720, 576}))).thumbHeight,
            88);
  EXPECT_EQ(PlanStoryboard(1, 16, {720, 8}, 1.0).thumbHeight, 1);
}

// Refused before any picture is read (these do not exist) and nothing written.
TEST(StoryboardLayout, ASheetTooLargeIsRefusedUpFront) {
  ShowSpec spec;
  spec.frame = {720, 576};
  for (int i = 0; i < 100; ++i)
    spec.pictures.push_back({"missing-" + std::to_string(i) + ".bmp", {}, {}, {}});
  HANDLE cancel = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ShowObserver observer;
  const ShowResult result =
      WriteStoryboard(spec, {"never-written.png", kMaxStoryboardWidth}, cancel, observer);
  CloseHandle(cancel);
  EXPECT_EQ(result.status, ShowStatus::kRefused);
  EXPECT_NE(result.message.find("smaller --storyboard-width"), std::string::npos) << result.message;
  EXPECT_EQ(result.picturesRead, 0);
  std::FILE* written = std::fopen("never-written.png", "rb");
  EXPECT_EQ(written, nullptr);
  if (written) std::fclose(written);
}

}  // namespace
}  // namespace dravik::show
