// The show as a whole: what the observer is told at a cancel.
#include "show/show.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_pictures.h"

namespace dravik::show {
namespace {

// Sets the cancel event as the second picture begins, and keeps the last
// progress it was told.
class CancelAtSecond : public ShowObserver {
 public:
  explicit CancelAtSecond(HANDLE cancel) : cancel_(cancel) {}
  void OnProgress(const ShowProgress& progress, bool final) override {
    if (!final && progress.picture == 2) SetEvent(cancel_);
    if (final) last = progress;
  }
  ShowProgress last{0, 0, 0, 0};

 private:
  HANDLE cancel_;
};

TEST(Show, AtACancelTheLastProgressNamesThePictureBeingWritten) {
  const std::string folder = testpic::TempFolder();
  ShowSpec spec;
  spec.frame = {64, 48};
  spec.opening = Opening::kPal;
  spec.rate = {25, 1};
  spec.defaultDurationMicros = kMicrosPerSecond / 5;
  for (int i = 0; i < 3; ++i) {
    const std::string path = folder + "/progress-" + std::to_string(i) + ".bmp";
    testpic::WriteFile(path, testpic::BmpFile(16, 16, 24, false, testpic::Distinct));
    spec.pictures.push_back({path, std::nullopt, {}});
  }
  spec.output = folder + "/progress.y4m";
  for (const bool moving : {false, true}) {
    SCOPED_TRACE(moving ? "moving" : "still");
    spec.motion.preset = moving ? std::optional<Preset>(Preset::kZoomIn) : std::nullopt;
    const HANDLE cancel = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(cancel, nullptr);
    CancelAtSecond observer(cancel);
    const ShowResult result = RunShow(spec, cancel, observer);
    CloseHandle(cancel);
    EXPECT_EQ(result.status, ShowStatus::kCancelled) << result.message;
    EXPECT_EQ(observer.last.picture, 2);
    EXPECT_EQ(observer.last.pictures, 3);
  }
}

TEST(Show, ScalingKeepsTheEndTimesInProportionAndEndsExactly) {
  ShowSpec spec;
  spec.defaultDurationMicros = kMicrosPerSecond;
  spec.pictures = {{"a", std::nullopt, {}}, {"b", 2 * kMicrosPerSecond, {}}, {"c", std::nullopt, {}}};
  spec.pictures[1].motion.crossfadeMicros = kMicrosPerSecond / 2;
  spec.motion.fadeOutMicros = kMicrosPerSecond;
  spec.lengthMicros = 8 * kMicrosPerSecond;
  const auto doubled = ScaledShow(spec, 8 * kMicrosPerSecond);
  ASSERT_TRUE(doubled);
  EXPECT_EQ(doubled->pictures[0].durationMicros, 2 * kMicrosPerSecond);
  EXPECT_EQ(doubled->pictures[1].durationMicros, 4 * kMicrosPerSecond);
  EXPECT_EQ(doubled->pictures[2].durationMicros, 2 * kMicrosPerSecond);
  EXPECT_EQ(doubled->pictures[1].motion.crossfadeMicros, kMicrosPerSecond);
  EXPECT_EQ(doubled->motion.fadeOutMicros, 2 * kMicrosPerSecond);
  EXPECT_FALSE(doubled->lengthMicros);
  // Thirds of a second: the ends are rounded, the durations add up exactly.
  spec.pictures[1].durationMicros.reset();
  const auto second = ScaledShow(spec, kMicrosPerSecond);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->pictures[0].durationMicros, 333333);
  EXPECT_EQ(second->pictures[1].durationMicros, 333334);
  EXPECT_EQ(second->pictures[2].durationMicros, 333333);
  EXPECT_FALSE(ScaledShow(spec, kMaxDurationMicros + 1));
  EXPECT_FALSE(ScaledShow(spec, 0));
}

}  // namespace
}  // namespace dravik::show
