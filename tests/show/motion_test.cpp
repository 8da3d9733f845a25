#include "show/motion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace dravik::show {
namespace {

constexpr double kWide = 16.0 / 9.0;

void ExpectWindow(const Window& w, double x, double y, double width, double height) {
  EXPECT_NEAR(w.x, x, 1e-9);
  EXPECT_NEAR(w.y, y, 1e-9);
  EXPECT_NEAR(w.width, width, 1e-9);
  EXPECT_NEAR(w.height, height, 1e-9);
}

bool Inside(const Window& inner, const Window& outer) {
  const double e = 1e-9;
  return inner.x >= outer.x - e && inner.y >= outer.y - e &&
         inner.x + inner.width <= outer.x + outer.width + e &&
         inner.y + inner.height <= outer.y + outer.height + e;
}

Window Picture(int width, int height) {
  return {0, 0, static_cast<double>(width), static_cast<double>(height)};
}

TEST(Motion, ParsesWindowsAndRefusesTheRest) {
  struct Case {
    const char* text;
    double x, y, width, height;  // resolved on a 1600 x 900 picture, 16:9
  };
  const Case good[] = {
      {"100%", 0, 0, 1600, 900},
      {"50%", 400, 225, 800, 450},
      {"50%@top-left", 0, 0, 800, 450},
      {"50%@bottom-right", 800, 450, 800, 450},
      {"50%@25%,100%", 200, 450, 800, 450},
      {"50%@center", 400, 225, 800, 450},
      {"fill@top", 0, 0, 1600, 900},
      {"800x450+10+20", 10, 20, 800, 450},
      {"800x100+10+20", 10, -155, 800, 450},  // grown to the display shape
  };
  for (const Case& c : good) {
    SCOPED_TRACE(c.text);
    const auto spec = ParseWindow(c.text);
    ASSERT_TRUE(spec);
    ExpectWindow(ResolveWindow(*spec, 1600, 900, kWide), c.x, c.y, c.width, c.height);
  }
  for (const char* bad :
       {"", "%", "50", "0%", "50%@", "50%@middle", "50%@10%", "50%@10%,101%", "-5%", "800x450", "800x450+1",
        "0x450+1+2", "800x450+a+2", "800x450+1+2000000", "fill@", "1e3%"}) {
    EXPECT_FALSE(ParseWindow(bad)) << bad;
  }
}

// A window that shows none of the picture, or less than a pixel of it
// across or down, is refused by its name; one that shows a pixel is kept.
TEST(Motion, WindowsThatShowNoneOfThePictureAreRefusedByName) {
  const struct {
    const char* start;
    const char* end;
    const char* refusal;  // on a 40 x 30 picture, 4:3; null: usable
  } cases[] = {
      {"16x12+5000+0", nullptr, "the start window 16x12+5000+0 lies outside the picture (40 x 30 pixels)"},
      {nullptr, "16x12+0+30", "the end window 16x12+0+30 lies outside"},
      {"16x12+39.5+0", nullptr, "the start window 16x12+39.5+0 shows less than a pixel of the picture"},
      {"1%", nullptr, "the start window 1% shows less than a pixel"},
      {"16x12+39+29", "fill", nullptr},
      {"16x12+30+0", "50%@top-left", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start ? c.start : c.end);
    MotionSpec spec;
    if (c.start) spec.start = ParseWindow(c.start);
    if (c.end) spec.end = ParseWindow(c.end);
    ASSERT_TRUE(spec.start || spec.end);
    const auto refusal = WindowRefusal(spec, 40, 30, 4.0 / 3.0);
    if (!c.refusal) {
      EXPECT_EQ(refusal, std::nullopt);
    } else {
      ASSERT_TRUE(refusal);
      EXPECT_NE(refusal->find(c.refusal), std::string::npos) << *refusal;
    }
  }
}

TEST(Motion, WholeWindowIsTheLetterboxAndFillWindowIsInsideThePicture) {
  // A 4:3 picture in a 16:9 display: bars left and right.
  ExpectWindow(WholeWindow(1200, 900, kWide), -200, 0, 1600, 900);
  ExpectWindow(FillWindow(1200, 900, kWide), 0, 112.5, 1200, 675);
  // A 4:3 display of non-square frame pixels keeps the shape of a 4:3 picture.
  ExpectWindow(WholeWindow(640, 480, 4.0 / 3.0), 0, 0, 640, 480);
}

TEST(Motion, PresetsStayInsideWhatTheyShould) {
  const struct { int width, height; } pictures[] = {{1920, 1080}, {1200, 900}, {900, 1200}, {6000, 1000}};
  for (const auto& p : pictures) {
    SCOPED_TRACE(std::to_string(p.width) + "x" + std::to_string(p.height));
    const Window whole = WholeWindow(p.width, p.height, kWide);
    for (Preset preset : {Preset::kZoomIn, Preset::kZoomOut, Preset::kAuto}) {
      for (int index : {0, 1}) {
        const MotionPath path =
            PlanMotion({preset, Curve::kLinear, {}, {}}, p.width, p.height, kWide, index, 5);
        EXPECT_TRUE(path.Moves());
        for (double u : {0.0, 0.3, 1.0}) EXPECT_TRUE(Inside(path.At(u), whole));
      }
    }
    const MotionPath zoomIn =
        PlanMotion({Preset::kZoomIn, Curve::kLinear, {}, {}}, p.width, p.height, kWide, 0, 5);
    ExpectWindow(zoomIn.start, whole.x, whole.y, whole.width, whole.height);
    ASSERT_TRUE(zoomIn.place);  // grows within its letterbox place
    ExpectWindow(*zoomIn.place, whole.x, whole.y, whole.width, whole.height);
    EXPECT_NEAR(zoomIn.end.width * kPresetZoom, whole.width, 1e-9);
    const MotionPath pan = PlanMotion({Preset::kPan, Curve::kLinear, {}, {}}, p.width, p.height, kWide, 0, 5);
    for (double u : {0.0, 0.5, 1.0}) EXPECT_TRUE(Inside(pan.At(u), Picture(p.width, p.height)));
    EXPECT_TRUE(pan.Moves());
  }
}

TEST(Motion, AutoScrollsAPanoramaEndToEndOrZoomsOnItWhole) {
  const MotionSpec automatic{Preset::kAuto, Curve::kLinear, {}, {}};
  const Window whole = WholeWindow(6000, 1000, kWide);
  // 60 s leave time to scroll the 4222 pixels of travel within the cap.
  const MotionPath scroll = PlanMotion(automatic, 6000, 1000, kWide, 1, 60);
  EXPECT_EQ(scroll.turns, MotionPath::Turns::kNone);
  ExpectWindow(scroll.start, 0, 0, 1000 * kWide, 1000);
  ExpectWindow(scroll.end, 6000 - 1000 * kWide, 0, 1000 * kWide, 1000);
  EXPECT_LE(scroll.end.x - scroll.start.x, kAutoPanPerSecond * 60 * scroll.start.width);
  // 2 s are too short: the whole panorama in its bars, zoomed slightly.
  const MotionPath zoom = PlanMotion(automatic, 6000, 1000, kWide, 0, 2);
  EXPECT_EQ(zoom.turns, MotionPath::Turns::kZoom);
  ExpectWindow(zoom.start, whole.x, whole.y, whole.width, whole.height);
  ASSERT_TRUE(zoom.place);
  ExpectWindow(*zoom.place, whole.x, whole.y, whole.width, whole.height);
  EXPECT_NEAR(zoom.start.width / zoom.end.width, std::exp(kAutoZoomPerSecond * 2), 1e-9);
}

TEST(Motion, AutoShowsAPortraitsTopAndItsWholeHeightNeverHidingTheTop) {
  const MotionSpec automatic{Preset::kAuto, Curve::kLinear, {}, {}};
  const struct {
    int width, height;
    double aspect;
    double topHeight;  // of the window on the top
  } cases[] = {
      {900, 1200, kWide, 900 / kWide},  // the full width
      {900, 1200, 4.0 / 3.0, 675},      // the full width
      {1000, 6000, kWide, 2000},        // a third of a tall strip
      {900, 1200, 9.0 / 16.0, 1200},    // a portrait frame: the full height
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                 std::to_string(c.aspect));
    const Window whole = WholeWindow(c.width, c.height, c.aspect);
    for (int turn : {0, 1}) {
      const MotionPath path = PlanMotion(automatic, c.width, c.height, c.aspect, turn, 2);
      EXPECT_EQ(path.turns, MotionPath::Turns::kPortrait);
      EXPECT_FALSE(path.place);  // the top may fill the bars
      const Window& first = turn == 0 ? path.start : path.end;
      const Window& top = turn == 0 ? path.end : path.start;
      ExpectWindow(first, whole.x, whole.y, whole.width, whole.height);
      ExpectWindow(top, (c.width - c.topHeight * c.aspect) / 2, 0, c.topHeight * c.aspect, c.topHeight);
      for (int i = 0; i <= 20; ++i) {
        const Window w = path.At(i / 20.0);
        EXPECT_LE(w.y, 1e-9) << i;  // the top row always shows
        EXPECT_GE(w.height, c.height / 3.0 - 1e-9) << i;
        EXPECT_TRUE(Inside(w, whole)) << i;
      }
    }
  }
}

TEST(Motion, AutoZoomsByTurnsAndWindowsGivenFixThePath) {
  const MotionSpec automatic{Preset::kAuto, Curve::kLinear, {}, {}};
  // A short picture zooms less; odd turns zoom out.
  const MotionPath in = PlanMotion(automatic, 1920, 1080, kWide, 0, 1);
  const MotionPath out = PlanMotion(automatic, 1920, 1080, kWide, 1, 1);
  EXPECT_EQ(in.turns, MotionPath::Turns::kZoom);
  EXPECT_NEAR(in.start.width / in.end.width, std::exp(kAutoZoomPerSecond), 1e-9);
  EXPECT_TRUE(out.start == in.end && out.end == in.start);
  EXPECT_TRUE(in.OnTurn(1).start == out.start && in.OnTurn(2).start == in.start);
  // A path of the user's windows does not turn.
  MotionSpec given = automatic;
  given.start = ParseWindow("50%@top-left");
  const MotionPath fixed = PlanMotion(given, 1920, 1080, kWide, 1, 1);
  EXPECT_EQ(fixed.turns, MotionPath::Turns::kNone);
  EXPECT_TRUE(fixed.OnTurn(1).start == fixed.start);
}

TEST(Motion, PathsFollowTheirCurves) {
  const MotionPath zoom{{0, 0, 1600, 900}, {400, 225, 800, 450}, Curve::kLinear, std::nullopt};
  // Constant factor per step; the centre stays.
  const double half = std::sqrt(0.5);
  ExpectWindow(zoom.At(0.5), 800 * (1 - half), 450 * (1 - half), 1600 * half, 900 * half);
  ExpectWindow(zoom.At(1), 400, 225, 800, 450);
  const MotionPath pan{{0, 0, 800, 450}, {800, 0, 800, 450}, Curve::kLinear, std::nullopt};
  EXPECT_DOUBLE_EQ(pan.At(0.25).x, 200);

  for (Curve curve : {Curve::kLinear, Curve::kSmooth, Curve::kDelayed}) {
    EXPECT_EQ(CurveAt(curve, 0), 0);
    EXPECT_EQ(CurveAt(curve, 1), 1);
    EXPECT_NEAR(CurveAt(curve, 0.5), 0.5, 1e-12);
    double previous = 0;
    for (int i = 1; i <= 100; ++i) {
      const double s = CurveAt(curve, i / 100.0);
      EXPECT_GE(s, previous);
      previous = s;
    }
  }
  EXPECT_LT(CurveAt(Curve::kSmooth, 0.1), 0.1);  // eases in
  EXPECT_EQ(CurveAt(Curve::kDelayed, 0.2), 0);   // holds
  EXPECT_EQ(CurveAt(Curve::kDelayed, 0.8), 1);
}

TEST(Motion, GivenWindowsOverrideThePreset) {
  MotionSpec spec{Preset::kZoomIn, Curve::kSmooth, ParseWindow("50%@top-left"), {}};
  const MotionPath path = PlanMotion(spec, 1600, 900, kWide, 0, 5);
  ExpectWindow(path.start, 0, 0, 800, 450);
  EXPECT_EQ(path.curve, Curve::kSmooth);
  EXPECT_FALSE(path.place);
  // No preset, no window: the picture stands still, letterboxed.
  EXPECT_FALSE(PlanMotion({}, 1200, 900, kWide, 0, 5).Moves());
  // One window: moves from or to the whole picture.
  const MotionPath toHalf =
      PlanMotion({Preset::kNone, Curve::kLinear, {}, ParseWindow("50%")}, 1600, 900, kWide, 0, 5);
  ExpectWindow(toHalf.start, 0, 0, 1600, 900);
}

TEST(Motion, EveryNamedAnchorPlacesItsWindowOnAPictureOfAnotherShape) {
  struct Anchor {
    const char* name;
    double ax, ay;  // the window's place across the room the picture leaves
  };
  const Anchor anchors[] = {{"top-left", 0, 0},    {"top", 0.5, 0},      {"top-right", 1, 0},
                            {"left", 0, 0.5},      {"centre", 0.5, 0.5}, {"right", 1, 0.5},
                            {"bottom-left", 0, 1}, {"bottom", 0.5, 1},   {"bottom-right", 1, 1},
                            {"center", 0.5, 0.5}};
  struct Shape {
    int width, height;
    double aspect;
    double windowWidth, windowHeight;  // half the whole-picture window
  };
  // A wide picture in a 4:3 frame (bars above and below), and a 4:3 picture
  // in a 16:9 frame (bars left and right).
  const Shape shapes[] = {{1600, 900, 4.0 / 3.0, 800, 600}, {1200, 900, kWide, 800, 450}};
  for (const Shape& p : shapes) {
    for (const Anchor& a : anchors) {
      SCOPED_TRACE(std::to_string(p.width) + "x" + std::to_string(p.height) + " at " + a.name);
      const auto spec = ParseWindow(std::string("50%@") + a.name);
      ASSERT_TRUE(spec);
      ExpectWindow(ResolveWindow(*spec, p.width, p.height, p.aspect), a.ax * (p.width - p.windowWidth),
                   a.ay * (p.height - p.windowHeight), p.windowWidth, p.windowHeight);
    }
  }
}

TEST(Motion, APixelRectangleGrowsToTheDisplayShapeAboutItsCentre) {
  const struct {
    const char* text;
    double x, y, width, height;
  } cases[] = {
      {"100x450+10+20", 10 + (100 - 800) / 2.0, 20, 800, 450},  // narrower: grows in width
      {"800x100+10+20", 10, 20 + (100 - 450) / 2.0, 800, 450},  // wider: grows in height
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto spec = ParseWindow(c.text);
    ASSERT_TRUE(spec);
    ExpectWindow(ResolveWindow(*spec, 1600, 900, kWide), c.x, c.y, c.width, c.height);
  }
}

TEST(Motion, ZoomOutStartsCloseAndEndsOnTheWholePicture) {
  const MotionPath path = PlanMotion({Preset::kZoomOut, Curve::kLinear, {}, {}}, 1600, 900, kWide, 0, 5);
  const double width = 1600 / kPresetZoom, height = 900 / kPresetZoom;
  ExpectWindow(path.start, (1600 - width) / 2, (900 - height) / 2, width, height);
  ExpectWindow(path.end, 0, 0, 1600, 900);
  ASSERT_TRUE(path.place);
  ExpectWindow(*path.place, 0, 0, 1600, 900);
  EXPECT_LT(path.At(0.25).width, path.At(0.75).width);
}

}  // namespace
}  // namespace dravik::show
