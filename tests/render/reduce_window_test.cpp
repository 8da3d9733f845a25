// Windows that reduce the picture: a slow zoom over fine detail changes from
// frame to frame about as little as a Lanczos rendering of the same windows
// (no crawling alias rings, no moving moire), and a small square keeps a
// smooth size while the reduction passes from 1.5 to 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "reduce.h"
#include "render_test_util.h"
#include "window_reference.h"

namespace dravik::show::render {
namespace {

using test::Image;
using test::NoisyImage;

// Grey stripes at a slant, `period` pixels apart: one frequency, the one
// that beats into moire bands when it aliases.
Image Stripes(int width, int height, double period) {
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double phase = (x + 0.3 * y) * 2 * 3.14159265358979 / period;
      std::memset(image.At(x, y), static_cast<int>(std::lround(127.5 + 100 * std::cos(phase))), 3);
    }
  }
  return image;
}

struct ZoomCase {
  const char* name;
  Image picture;
  FrameGeometry frame;
};

TEST(ReducedWindow, ASlowZoomChangesNoMoreThanLanczosOverFineDetail) {
  // 85 % over 4 s at 25 frames a second; reductions from 1.25 to 4.4 times.
  const ZoomCase cases[] = {
      {"noise, 1.25 to 1.06", NoisyImage(200, 160, 3), {160, 128, 1.0}},
      {"noise, 1.9 to 1.6", NoisyImage(300, 240, 4), {160, 128, 1.0}},
      {"noise, 4.4 to 3.7, from a halving", NoisyImage(440, 330, 5), {100, 75, 1.0}},
      {"stripes of 2.7 px, 1.4 to 1.2", Stripes(224, 180, 2.7), {160, 128, 1.0}},
      {"stripes of 3.3 px, 2.5 to 2.1", Stripes(400, 320, 3.3), {160, 128, 1.0}},
  };
  for (const ZoomCase& c : cases) {
    const double worst = test::WorstChangeOverLanczos(c.picture, c.frame, 100, 0.85);
    std::printf("%s: worst change %.3f x Lanczos\n", c.name, worst);
    EXPECT_LE(worst, 1.5) << c.name;
  }
}

TEST(ReducedWindow, TheWholePictureIsTheStillPathsReduction) {
  // One reduction: a window of the whole picture gives the still fit's
  // bytes, give or take the kernel table's last bit.
  const Image picture = NoisyImage(301, 187, 11);
  const PreparedPicture prepared = Prepare(picture.View());
  for (const FrameGeometry& frame :
       {FrameGeometry{160, 100, 1.0}, FrameGeometry{97, 61, 1.0}, FrameGeometry{300, 120, 1.0}}) {
    Image rendered(frame.width, frame.height);
    ASSERT_TRUE(RenderWindow(prepared, {0, 0, 301, 187}, frame, 0, rendered.AsCanvas()));
    Image still(frame.width, frame.height);
    ASSERT_TRUE(ReducePicture(picture.bgr.data(), 301, 187, still.bgr.data(), frame.width, frame.height));
    int worst = 0;
    for (size_t i = 0; i < still.bgr.size(); ++i)
      worst = std::max(worst, std::abs(rendered.bgr[i] - still.bgr[i]));
    EXPECT_LE(worst, 1) << frame.width << " x " << frame.height;
  }
}

// Least-squares cubic through values[i] at i: the largest distance of a
// value from it.
double CubicResidual(const std::vector<double>& values) {
  double m[4][5] = {};
  const double n = static_cast<double>(values.size() - 1);
  for (size_t i = 0; i < values.size(); ++i) {
    const double t = 2 * i / n - 1;
    const double powers[4] = {1, t, t * t, t * t * t};
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) m[r][c] += powers[r] * powers[c];
      m[r][4] += powers[r] * values[i];
    }
  }
  for (int p = 0; p < 4; ++p) {
    for (int r = p + 1; r < 4; ++r) {
      const double f = m[r][p] / m[p][p];
      for (int c = p; c < 5; ++c) m[r][c] -= f * m[p][c];
    }
  }
  double k[4];
  for (int p = 3; p >= 0; --p) {
    k[p] = m[p][4];
    for (int c = p + 1; c < 4; ++c) k[p] -= m[p][c] * k[c];
    k[p] /= m[p][p];
  }
  double worst = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    const double t = 2 * i / n - 1;
    worst = std::max(worst, std::fabs(values[i] - (k[0] + t * (k[1] + t * (k[2] + t * k[3])))));
  }
  return worst;
}

TEST(ReducedWindow, ASmallSquareKeepsASmoothSizeWhileReducedBy1To1_5) {
  // An 8-px square, lighter than its grey ground so that no ring is clipped,
  // zoomed from a 1.5 to a 1.0 times reduction about a point beside it.
  constexpr int kGround = 64;
  constexpr int kSquare = 192;
  const FrameGeometry frame{160, 120, 1.0};
  Image picture(240, 180, kGround);
  for (int y = 100; y < 108; ++y) {
    for (int x = 150; x < 158; ++x) std::memset(picture.At(x, y), kSquare, 3);
  }
  const PreparedPicture prepared = Prepare(picture.View());
  Renderer renderer(1);
  Image canvas(frame.width, frame.height);
  std::vector<double> sizes;
  for (int i = 0; i < 100; ++i) {
    const double share = 1.0 - (1.0 / 3.0) * i / 99;
    const double w = 240 * share;
    const double h = 180 * share;
    ASSERT_TRUE(renderer.RenderWindow(prepared, {(240 - w) * 0.6, (180 - h) * 0.55, w, h}, frame, 0,
                                      canvas.AsCanvas()));
    double area = 0;
    for (size_t b = 0; b < canvas.bgr.size(); b += 3) {
      area += static_cast<double>(canvas.bgr[b] - kGround) / (kSquare - kGround);
    }
    sizes.push_back(std::sqrt(area));
  }
  const double residual = CubicResidual(sizes);
  std::printf("size from %.3f to %.3f px, residual %.4f px\n", sizes.front(), sizes.back(), residual);
  EXPECT_NEAR(sizes.front(), 8 / 1.5, 0.05);
  EXPECT_NEAR(sizes.back(), 8.0, 0.05);
  EXPECT_LE(residual, 0.1);
}

}  // namespace
}  // namespace dravik::show::render
