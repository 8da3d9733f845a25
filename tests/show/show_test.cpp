// The show as a whole: what the observer is told at a cancel, the frames
// told after a failed write.
#include "show/show.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "show/faces/face_finder.h"
#include "show/show_writer.h"
#include "support/pipe.h"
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

// The frames told are those the writer wrote whole, into a pipe too (on
// Windows as well): a reader that leaves inside the fourth frame gets three.
TEST(Show, AReaderThatLeavesIsToldTheWholeFramesExactly) {
  const std::string folder = testpic::TempFolder();
  ShowSpec spec;
  spec.frame = {320, 240};
  spec.opening = Opening::kPal;
  spec.rate = {25, 1};
  const std::string path = folder + "/pipe.bmp";
  testpic::WriteFile(path, testpic::BmpFile(16, 16, 24, false, testpic::Distinct));
  spec.pictures.push_back({path, std::nullopt, {}});
  const size_t header = StreamHeaderText(spec).size();
  const size_t record = static_cast<size_t>(StreamRecordBytes(spec));
  // Records are larger than a pipe's buffer: the fourth cannot go in whole.
  ASSERT_GT(record, size_t{1000} + (64u << 10));
  test::TestPipe pipe(header + 3 * record + 1000);
  spec.outputHandle = pipe.WriteHandle();
  spec.outputHandleAdopted = std::make_shared<bool>(false);
  const HANDLE cancel = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(cancel, nullptr);
  ShowObserver observer;
  const ShowResult result = RunShow(spec, cancel, observer);
  CloseHandle(cancel);
  EXPECT_EQ(result.status, ShowStatus::kFailed);
  EXPECT_EQ(result.framesWritten, 3);
  EXPECT_NE(result.message.find("(3 whole frames written)"), std::string::npos) << result.message;
  EXPECT_TRUE(*spec.outputHandleAdopted);
  EXPECT_EQ(pipe.Finish().size(), header + 3 * record + 1000);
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

namespace dravik::show {
namespace {

class Quiet : public ShowObserver {
 public:
  void OnProgress(const ShowProgress&, bool) override {}
};

// Faces asked for on a build that cannot find them: refused before the
// output is made, in words that say why; elsewhere the show is written.
TEST(Show, FacesAskedForAreRefusedWhereTheBuildFindsNone) {
  const std::string folder = testpic::TempFolder();
  ShowSpec spec;
  spec.frame = {64, 48};
  spec.rate = {25, 1};
  spec.defaultDurationMicros = kMicrosPerSecond / 5;
  spec.motion.preset = Preset::kAuto;
  spec.faces = true;
  const std::string path = folder + "/faces.bmp";
  testpic::WriteFile(path, testpic::BmpFile(32, 24, 24, false, testpic::Distinct));
  spec.pictures.push_back({path, std::nullopt, {}});
  spec.output = folder + "/faces.y4m";
  Quiet observer;
  const ShowResult result = RunShow(spec, nullptr, observer);
  if (FindsFaces()) {
    EXPECT_EQ(result.status, ShowStatus::kFinished) << result.message;
  } else {
    EXPECT_EQ(result.status, ShowStatus::kRefused);
    EXPECT_NE(result.message.find("finds no faces"), std::string::npos) << result.message;
    std::FILE* written = std::fopen(spec.output.c_str(), "rb");
    EXPECT_EQ(written, nullptr);
    if (written) std::fclose(written);
  }
}

}  // namespace
}  // namespace dravik::show
