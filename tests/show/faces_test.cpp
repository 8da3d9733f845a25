// Faces for the automatic motion: a public-domain photograph (scikit-image's
// astronaut) placed at several spots of a larger picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "show/faces/face_finder.h"
#include "show/motion.h"
#include "show/motion_pictures.h"
#include "show/picture/load_picture.h"
#include "show/timeline.h"

namespace dravik::show {
namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;

struct Spot {
  const char* name;
  int x, y;  // of the photograph's top-left corner, the top row at 0
};

const Spot kSpots[] = {
    {"top-left", 24, 24},
    {"centre", (kWidth - 512) / 2, (kHeight - 512) / 2},
    {"bottom-right", kWidth - 512 - 24, kHeight - 512 - 24},
    {"top-right", kWidth - 512 - 300, 0},
};

const Picture& Astronaut() {
  static const Picture picture = LoadPicture(DRAVIK_ASTRONAUT_PNG, {});
  return picture;
}

// A grey picture with the photograph at spot (rows stored bottom first).
std::shared_ptr<Picture> Placed(const Spot& spot) {
  const Picture& photo = Astronaut();
  auto picture = std::make_shared<Picture>(AllocatePicture(kWidth, kHeight));
  std::fill(picture->bgr.begin(), picture->bgr.end(), static_cast<unsigned char>(96));
  const size_t row = size_t{3} * kWidth;
  const size_t photoRow = size_t{3} * photo.width;
  for (int y = 0; y < photo.height; ++y) {
    const unsigned char* from = photo.bgr.data() + static_cast<size_t>(photo.height - 1 - y) * photoRow;
    std::copy_n(
        from, photoRow,
        picture->bgr.data() + static_cast<size_t>(kHeight - 1 - (spot.y + y)) * row + size_t{3} * spot.x);
  }
  return picture;
}

bool Holds(const Window& window, const Window& box) {
  constexpr double kSlack = 1e-6;
  return window.x <= box.x + kSlack && window.y <= box.y + kSlack &&
         window.x + window.width >= box.x + box.width - kSlack &&
         window.y + window.height >= box.y + box.height - kSlack;
}

// The face found wherever the photograph is, then every frame of the
// automatic motion through the loading the show runs, on both turns of the
// zoom, with the windows in the picture's own pixels.
TEST(Faces, AutoKeepsTheFaceWholeOnEveryFrameAndZoomsTowardsIt) {
  ASSERT_TRUE(FindsFaces()) << NoFacesReason();
  for (const Spot& spot : kSpots) {
    SCOPED_TRACE(spot.name);
    const std::shared_ptr<Picture> picture = Placed(spot);
    const std::vector<Window> faces = FindFaces(*picture);
    ASSERT_EQ(faces.size(), 1u);
    // Her face lies in the upper middle of the photograph.
    const Window& face = faces[0];
    EXPECT_GT(face.width, 50);
    EXPECT_TRUE(Holds({spot.x + 100.0, spot.y + 0.0, 220, 260}, face))
        << face.x - spot.x << "," << face.y - spot.y << " " << face.width << "x" << face.height;

    ShowSpec spec;
    spec.frame = {320, 180};
    spec.rate = {25, 1};
    spec.motion.preset = Preset::kAuto;
    // The second picture takes the zoom's other turn.
    for (int i = 0; i < 2; ++i) {
      PictureEntry entry;
      entry.path = "placed.bmp";
      entry.pixels = picture;
      entry.durationMicros = 4 * kMicrosPerSecond;
      spec.pictures.push_back(entry);
    }
    std::vector<PictureTiming> timings;
    for (const PictureEntry& entry : spec.pictures) timings.push_back({*entry.durationMicros, {}, {}, {}});
    const auto timeline = Timeline::Plan(timings, {}, spec.rate);
    ASSERT_TRUE(timeline);
    MotionPictures pictures(spec, *timeline, 16.0 / 9.0, nullptr, [](std::string) {});
    pictures.Start(2);
    ASSERT_TRUE(pictures.TakeUpTo(1));
    for (int index : {0, 1}) {
      SCOPED_TRACE(index == 0 ? "zooming in" : "zooming out");
      const LoadedPicture& loaded = pictures.Held(index);
      ASSERT_EQ(loaded.path.turns, MotionPath::Turns::kZoom);
      const double scale = static_cast<double>(loaded.prepared.width()) / kWidth;
      auto upright = [&](const Window& w) {
        return Window{w.x / scale, w.y / scale, w.width / scale, w.height / scale};
      };
      const Visible visible = timeline->VisibleFrames(static_cast<size_t>(index));
      for (int64_t f = visible.first; f <= visible.last; ++f) {
        const Window window = upright(loaded.path.At(timeline->Progress(static_cast<size_t>(index), f)));
        ASSERT_TRUE(Holds(window, face)) << "frame " << f;
      }
      // The zoomed end (the start on the other turn) is smaller than the
      // whole picture, its centre moved towards the face's on each axis by
      // all the room the zoom leaves, up to the face.
      const Window zoomed = upright(index == 1 ? loaded.path.start : loaded.path.end);
      ASSERT_LT(zoomed.width, kWidth - 1);
      auto towards = [](double faceCentre, double windowCentre, double pictureCentre, double room) {
        const double wanted = std::min(std::fabs(faceCentre - pictureCentre), room);
        return (windowCentre - pictureCentre) * (faceCentre > pictureCentre ? 1 : -1) - wanted;
      };
      EXPECT_GT(towards(face.x + face.width / 2, zoomed.x + zoomed.width / 2, kWidth / 2.0,
                        (kWidth - zoomed.width) / 2),
                -1);
      EXPECT_GT(towards(face.y + face.height / 2, zoomed.y + zoomed.height / 2, kHeight / 2.0,
                        (kHeight - zoomed.height) / 2),
                -1);
    }
  }
}

TEST(Faces, PathsBesideZoomsAndPortraitsAreLeftAsPlanned) {
  const std::vector<Window> faces = {{100, 100, 80, 80}};
  MotionSpec pan;
  pan.preset = Preset::kPan;
  const MotionPath planned = PlanMotion(pan, 1600, 900, 16.0 / 9.0, 0, 4);
  const MotionPath framed = TowardsFaces(planned, faces, 1600, 900, 16.0 / 9.0);
  EXPECT_EQ(framed.start, planned.start);
  EXPECT_EQ(framed.end, planned.end);
}

TEST(Faces, AFaceTooLargeForTheZoomWidensTheWindowUpToTheWholePicture) {
  MotionSpec spec;
  spec.preset = Preset::kAuto;
  const MotionPath planned = PlanMotion(spec, 1600, 900, 16.0 / 9.0, 0, 4);
  // A face filling most of the height leaves no room to zoom.
  const MotionPath framed = TowardsFaces(planned, {{600, 50, 800, 800}}, 1600, 900, 16.0 / 9.0);
  EXPECT_EQ(framed.end, planned.start);
  // A portrait's top window moves down to hold a face low in the picture.
  const MotionPath portrait = PlanMotion(spec, 900, 1600, 16.0 / 9.0, 0, 4);
  ASSERT_EQ(portrait.turns, MotionPath::Turns::kPortrait);
  const Window low{350, 1300, 120, 120};
  const MotionPath moved = TowardsFaces(portrait, {low}, 900, 1600, 16.0 / 9.0);
  EXPECT_TRUE(Holds(moved.end, low));
  EXPECT_TRUE(Holds(moved.start, low));
  EXPECT_LT(moved.end.height, moved.start.height);
}

}  // namespace
}  // namespace dravik::show
