// Threshold maps and the masked blend: where each shape shows the next
// picture, that progress only ever adds pixels, soft and hard edges, luma
// maps against the wipes they copy, and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "render_test_util.h"
#include "rows.h"
#include "threshold_map.h"

namespace dravik::show::render {
namespace {

using test::Image;

constexpr int kWidth = 96;
constexpr int kHeight = 64;
const FrameGeometry kFrame{kWidth, kHeight, 1.0};

// Frames of 0 (the current picture) and 255 (the next): out's bytes are the
// weights of the next picture.
struct Flat {
  Image a{kWidth, kHeight, 0};
  Image b{kWidth, kHeight, 255};
  Image out{kWidth, kHeight, 7};

  // The next picture's share at (x, y) from the top-left, 0 to 1.
  double At(int x, int y) const { return out.At(x, y)[0] / 255.0; }
  double Share() const {
    double sum = 0;
    for (unsigned char v : out.bgr) sum += v;
    return sum / (255.0 * out.bgr.size());
  }
  bool Blend(const ThresholdMap& map, int k, int n) {
    return MaskedBlend(a.View(), b.View(), map, k, n, out.AsCanvas());
  }
};

struct ShapeCase {
  MaskShape shape;
  const char* name;
  // A point (fractions of the frame) that shows the next picture at half
  // way, and one that still shows the current one.
  double nextX, nextY, currentX, currentY;
};

const ShapeCase kShapes[] = {
    {MaskShape::kWipeLeft, "wipe-left", 0.9, 0.5, 0.1, 0.5},
    {MaskShape::kWipeRight, "wipe-right", 0.1, 0.5, 0.9, 0.5},
    {MaskShape::kWipeUp, "wipe-up", 0.5, 0.9, 0.5, 0.1},
    {MaskShape::kWipeDown, "wipe-down", 0.5, 0.1, 0.5, 0.9},
    {MaskShape::kWipeTopLeft, "wipe-top-left", 0.9, 0.9, 0.1, 0.1},
    {MaskShape::kWipeTopRight, "wipe-top-right", 0.1, 0.9, 0.9, 0.1},
    {MaskShape::kWipeBottomLeft, "wipe-bottom-left", 0.9, 0.1, 0.1, 0.9},
    {MaskShape::kWipeBottomRight, "wipe-bottom-right", 0.1, 0.1, 0.9, 0.9},
    {MaskShape::kBarnOpenVertical, "barn-open-vertical", 0.5, 0.5, 0.05, 0.5},
    {MaskShape::kBarnCloseVertical, "barn-close-vertical", 0.05, 0.5, 0.5, 0.5},
    {MaskShape::kBarnOpenHorizontal, "barn-open-horizontal", 0.5, 0.5, 0.5, 0.05},
    {MaskShape::kBarnCloseHorizontal, "barn-close-horizontal", 0.5, 0.05, 0.5, 0.5},
    {MaskShape::kCircleOpen, "circle-open", 0.5, 0.5, 0.02, 0.03},
    {MaskShape::kCircleClose, "circle-close", 0.02, 0.03, 0.5, 0.5},
    {MaskShape::kRectOpen, "rect-open", 0.5, 0.5, 0.02, 0.5},
    {MaskShape::kRectClose, "rect-close", 0.02, 0.5, 0.5, 0.5},
    {MaskShape::kClock, "clock", 0.9, 0.5, 0.1, 0.5},
    {MaskShape::kClockCounter, "clock-counter", 0.1, 0.5, 0.9, 0.5},
    // Slats wiped downwards: the top of the first slat first.
    {MaskShape::kBlindsHorizontal, "blinds-horizontal", 0.5, 0.01, 0.5, 0.09},
    {MaskShape::kBlindsVertical, "blinds-vertical", 0.01, 0.5, 0.09, 0.5},
    // Squares of a sixth of the height; the top-left square's colour first.
    {MaskShape::kChecker, "checker", 0.05, 0.05, 0.2, 0.05},
};

int Px(double fraction, int size) {
  return static_cast<int>(fraction * size);
}

TEST(ThresholdMap, HalfWayEveryShapeShowsHalfTheNextPictureWhereItsNameSays) {
  for (double softness : {0.0, 0.02}) {
    for (const ShapeCase& c : kShapes) {
      SCOPED_TRACE(std::string(c.name) + ", softness " + std::to_string(softness));
      const ThresholdMap map = ShapeMap(c.shape, kFrame, softness, 1);
      Flat flat;
      ASSERT_TRUE(flat.Blend(map, 1, 2));
      EXPECT_NEAR(flat.Share(), 0.5, 0.01);
      EXPECT_EQ(flat.At(Px(c.nextX, kWidth), Px(c.nextY, kHeight)), 1.0);
      EXPECT_EQ(flat.At(Px(c.currentX, kWidth), Px(c.currentY, kHeight)), 0.0);
    }
  }
  Flat flat;
  ASSERT_TRUE(flat.Blend(ShapeMap(MaskShape::kDissolve, kFrame, 0, 1), 1, 2));
  EXPECT_NEAR(flat.Share(), 0.5, 0.01);
}

TEST(ThresholdMap, ProgressOnlyAddsAndEndsExactlyOnThePictures) {
  std::vector<MaskShape> shapes;
  for (const ShapeCase& c : kShapes) shapes.push_back(c.shape);
  shapes.push_back(MaskShape::kDissolve);
  constexpr int kSteps = 24;
  for (MaskShape shape : shapes) {
    for (double softness : {0.0, 0.1}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(shape)) + ", softness " + std::to_string(softness));
      const ThresholdMap map = ShapeMap(shape, kFrame, softness, 7);
      std::vector<unsigned char> before(kWidth * kHeight * 3, 0);
      for (int k = 0; k <= kSteps; ++k) {
        Flat flat;
        ASSERT_TRUE(flat.Blend(map, k, kSteps));
        for (size_t i = 0; i < before.size(); ++i) {
          ASSERT_GE(flat.out.bgr[i], before[i]) << "byte " << i << " at step " << k;
        }
        before = flat.out.bgr;
        if (k == 0) {
          EXPECT_EQ(flat.Share(), 0.0);
        } else if (k == kSteps) {
          EXPECT_EQ(flat.Share(), 1.0);
        }
      }
    }
  }
}

TEST(ThresholdMap, ASoftEdgeFallsSteadilyAcrossItsBand) {
  // 0.25 of 96 columns: a band of 24 pixels, centred on the edge.
  const ThresholdMap map = ShapeMap(MaskShape::kWipeRight, kFrame, 0.25, 0);
  Flat flat;
  ASSERT_TRUE(flat.Blend(map, 1, 2));
  int between = 0;
  for (int x = 1; x < kWidth; ++x) {
    EXPECT_LE(flat.At(x, 10), flat.At(x - 1, 10)) << x;
    between += flat.At(x, 10) > 0 && flat.At(x, 10) < 1 ? 1 : 0;
  }
  EXPECT_GE(between, 20);
  EXPECT_LE(between, 25);
  EXPECT_NEAR(flat.At(kWidth / 2, 10), 0.5, 0.05);
}

// The next picture's width in row y: the sum of its shares.
double CoveredWidth(const Flat& flat, int y) {
  double sum = 0;
  for (int x = 0; x < kWidth; ++x) sum += flat.At(x, y);
  return sum;
}

TEST(ThresholdMap, AHardEdgeCoversEachPixelByItsShareWithoutSteps) {
  // A straight wipe: every frame covers exactly its share of each row.
  const ThresholdMap wipe = ShapeMap(MaskShape::kWipeRight, kFrame, 0, 0);
  constexpr int kSteps = 250;
  for (int k = 20; k <= 230; k += 7) {
    Flat flat;
    ASSERT_TRUE(flat.Blend(wipe, k, kSteps));
    const double edge = CoveredWidth(flat, 30);
    int partial = 0;
    for (int x = 0; x < kWidth; ++x) partial += flat.At(x, 30) > 0 && flat.At(x, 30) < 1 ? 1 : 0;
    EXPECT_LE(partial, 2) << k;
    EXPECT_NEAR(edge,
                kWidth * (wipe.Position(k, kSteps) - (wipe.range - kThresholdTop) / 2.0) / kThresholdTop, 0.1)
        << k;
  }
  // A diagonal: the edge's place (its mean over the rows it crosses) moves
  // smoothly from frame to frame, never in whole-pixel steps.
  const ThresholdMap diagonal = ShapeMap(MaskShape::kWipeBottomRight, kFrame, 0, 0);
  std::vector<double> edges;
  for (int k = 100; k <= 150; ++k) {
    Flat flat;
    ASSERT_TRUE(flat.Blend(diagonal, k, kSteps));
    double sum = 0;
    for (int y = 16; y < 48; ++y) sum += CoveredWidth(flat, y);
    edges.push_back(sum / 32);
  }
  for (size_t i = 1; i + 1 < edges.size(); ++i) {
    EXPECT_NEAR(edges[i + 1] - edges[i], edges[i] - edges[i - 1], 0.1) << i;
    EXPECT_GT(edges[i + 1], edges[i]);
  }
}

TEST(ThresholdMap, AHorizontalRampAsLumaMapIsWipeRightAndInvertedWipeLeft) {
  // One row of a ramp, at the pixel centres of a frame half as wide: the
  // map stretches it over the frame.
  for (int rampWidth : {kWidth, kWidth / 2}) {
    std::vector<uint16_t> ramp(static_cast<size_t>(rampWidth));
    for (int x = 0; x < rampWidth; ++x)
      ramp[x] = static_cast<uint16_t>(std::lround((x + 0.5) / rampWidth * 65535));
    for (double softness : {0.0, 0.02, 0.3}) {
      for (bool invert : {false, true}) {
        SCOPED_TRACE("ramp " + std::to_string(rampWidth) + ", softness " + std::to_string(softness) +
                     (invert ? ", inverted" : ""));
        const ThresholdMap luma = LumaMap(ramp, rampWidth, 1, invert, kFrame, softness);
        const ThresholdMap wipe =
            ShapeMap(invert ? MaskShape::kWipeLeft : MaskShape::kWipeRight, kFrame, softness, 0);
        for (int k = 1; k < 16; ++k) {
          Flat fromLuma, fromWipe;
          ASSERT_TRUE(fromLuma.Blend(luma, k, 16));
          ASSERT_TRUE(fromWipe.Blend(wipe, k, 16));
          // Stretched, the ramp stops at its outer pixels' centres: the
          // frame's first and last columns differ.
          const int margin = rampWidth == kWidth ? 0 : 1;
          for (int y = 0; y < kHeight; ++y) {
            for (int x = margin; x < kWidth - margin; ++x) {
              ASSERT_NEAR(fromLuma.out.At(x, y)[0], fromWipe.out.At(x, y)[0], 1)
                  << x << ", " << y << " at step " << k;
            }
          }
        }
      }
    }
  }
}

TEST(ThresholdMap, DissolvesFollowTheirSeed) {
  const ThresholdMap one = ShapeMap(MaskShape::kDissolve, kFrame, 0, 5);
  EXPECT_EQ(ShapeMap(MaskShape::kDissolve, kFrame, 0, 5).t, one.t);
  EXPECT_NE(ShapeMap(MaskShape::kDissolve, kFrame, 0, 6).t, one.t);
}

TEST(ThresholdMap, RefusedBlendsWriteNothing) {
  const ThresholdMap map = ShapeMap(MaskShape::kCircleOpen, kFrame, 0.02, 0);
  Flat flat;
  const std::vector<unsigned char> untouched = flat.out.bgr;
  Image small(kWidth - 2, kHeight, 0);
  EXPECT_FALSE(MaskedBlend(small.View(), flat.b.View(), map, 1, 2, flat.out.AsCanvas()));
  EXPECT_FALSE(flat.Blend(map, 3, 2));
  EXPECT_FALSE(flat.Blend(map, -1, 2));
  EXPECT_FALSE(flat.Blend(map, 0, 0));
  EXPECT_FALSE(flat.Blend(ThresholdMap{}, 1, 2));
  EXPECT_EQ(flat.out.bgr, untouched);
  EXPECT_THROW(ShapeMap(MaskShape::kWipeLeft, {0, 64, 1.0}, 0, 0), RenderError);
  EXPECT_THROW(LumaMap({}, 0, 0, false, kFrame, 0), RenderError);
}

TEST(ThresholdMap, SeamsOfSlidesJoinTwoFramesAtWholePixels) {
  Image a(8, 4, 10), b(8, 4, 200), out(8, 4, 0);
  ASSERT_TRUE(Join(a.View(), b.View(), 3, true, out.AsCanvas()));
  EXPECT_EQ(out.At(2, 1)[0], 10);
  EXPECT_EQ(out.At(3, 1)[0], 200);
  ASSERT_TRUE(Join(a.View(), b.View(), 1, false, out.AsCanvas()));
  EXPECT_EQ(out.At(5, 0)[0], 10);
  EXPECT_EQ(out.At(5, 1)[0], 200);
  EXPECT_FALSE(Join(a.View(), Image(4, 4).View(), 1, false, out.AsCanvas()));
}

}  // namespace
}  // namespace dravik::show::render
