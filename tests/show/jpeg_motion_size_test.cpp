// A motion show's JPEG reaches the renderer at the size its windows need:
// however far its decoder reduced it, no frame's window reduces the
// prepared picture, nor enlarges it more than its zoom.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "show/motion.h"
#include "show/motion_pictures.h"
#include "show/timeline.h"
#include "support/encoded_pictures.h"
#include "support/temp_dir.h"
#include "support/test_pictures.h"

namespace dravik::show {
namespace {

TEST(JpegMotionSize, EveryWindowMapsAboutOneToOneOnTheFrame) {
  struct Case {
    const char* name;
    int width, height;  // of the file
    Size frame;
    double displayAspect;
    Preset preset;
  };
  // The decoder reduces the first by 4, the second by 2; the PAL frame's
  // pixels are not square.
  const Case cases[] = {
      {"zoom in, 320 x 180", 1600, 900, {320, 180}, 16.0 / 9.0, Preset::kZoomIn},
      {"zoom out, 720 x 576", 1600, 900, {720, 576}, 16.0 / 9.0, Preset::kZoomOut},
      {"pan, 320 x 180", 1600, 900, {320, 180}, 16.0 / 9.0, Preset::kPan},
      {"zoom in, 4:3 frame", 1200, 900, {360, 288}, 4.0 / 3.0, Preset::kZoomIn},
  };
  dravik::test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("photo.jpg");
    testpic::WriteFile(path, testpic::JpegFile(c.width, c.height, [](int x, int y) {
                         const auto v = static_cast<unsigned char>((x * 7 + y * 3) & 255);
                         return testpic::Rgb{v, static_cast<unsigned char>(255 - v), 128};
                       }));
    ShowSpec spec;
    spec.frame = c.frame;
    spec.rate = {25, 1};
    spec.motion.preset = c.preset;
    PictureEntry entry;
    entry.path = path;
    entry.durationMicros = kMicrosPerSecond;
    spec.pictures.push_back(entry);
    const auto timeline = Timeline::Plan({{*entry.durationMicros, {}, {}, {}}}, {}, spec.rate);
    ASSERT_TRUE(timeline);
    MotionPictures pictures(spec, *timeline, c.displayAspect, nullptr, [](std::string) {});
    pictures.Start(1);
    ASSERT_TRUE(pictures.TakeUpTo(0));
    const LoadedPicture& loaded = pictures.Held(0);
    ASSERT_FALSE(loaded.prepared.empty());
    EXPECT_LT(loaded.prepared.width(), c.width);
    const Visible visible = timeline->VisibleFrames(0);
    double least = 1e9;
    double most = 0;
    for (int64_t f = visible.first; f <= visible.last; ++f) {
      const Window w = loaded.path.At(timeline->Progress(0, static_cast<double>(f)));
      for (double step : {w.width / c.frame.width, w.height / c.frame.height}) {
        least = std::min(least, step);
        most = std::max(most, step);
      }
    }
    // Picture pixels a frame pixel: at most 1 (no frame reduces), at least
    // the zoom's 1 / 1.2 (a quarter-size copy would give 1 / 2).
    EXPECT_LE(most, 1.0 + 1e-9) << loaded.prepared.width() << " x " << loaded.prepared.height();
    EXPECT_GE(least, 1.0 / kPresetZoom - 0.01)
        << loaded.prepared.width() << " x " << loaded.prepared.height();
  }
}

}  // namespace
}  // namespace dravik::show
