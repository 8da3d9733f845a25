// A white 40 x 40 square on black, zoomed from 1.0 to 1.2 over 125 frames,
// tracked frame by frame in the Y plane the writer makes: it follows the
// exact path, keeps its size, never reverses and never stalls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Dravik.h"
#include "render_test_util.h"
#include "support/temp_dir.h"

namespace dravik::show::render {
namespace {

using dravik::test::TempDir;
using test::Image;

constexpr int kFrames = 125;
constexpr int kSide = 40;

// Position and side in frame pixels; x and y count from pixel centres, so 0 is the middle of the
// first column or row.
struct Track {
  double x, y, size;
};

class Jitter : public testing::TestWithParam<FrameGeometry> {
 protected:
  // The order matters: Luma converts through writer_, so InitYUV has to come before the black and
  // white levels are taken, and Measure divides by their difference.
  void SetUp() override {
    const FrameGeometry& f = GetParam();
    handle_ = CreateFileA(dir_.File("o").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_EQ(writer_.InitYUV(handle_, f.width, f.height, 0, 0u, 0), 1);
    // Luma sizes its buffer from the canvas, so a writer that settled on another width would not
    // match it.
    ASSERT_EQ(writer_.m_nWidth, f.width);
    black_ = LumaOf(0);
    white_ = LumaOf(255);
  }
  void TearDown() override { writer_.CloseFile(); }

  std::vector<unsigned char> Luma(const Image& canvas) {
    const size_t luma = static_cast<size_t>(canvas.width) * canvas.height;
    // The Y plane is followed by two planes of a quarter its size: for 720 x 576, 414720 + 2 *
    // 103680 = 622080 bytes. The later resize keeps the Y plane alone.
    std::vector<unsigned char> frame(luma + 2 * (luma / 4));
    EXPECT_EQ(writer_.ImageToYUV(canvas.bgr.data(), frame.data()), 1);
    frame.resize(luma);
    return frame;
  }
  int LumaOf(unsigned char grey) { return Luma(Image(GetParam().width, GetParam().height, grey))[0]; }

  // Intensity centroid (pixel indices, the top row first) and side.
  Track Measure(const Image& canvas) {
    const std::vector<unsigned char> y = Luma(canvas);
    double sum = 0, sx = 0, sy = 0;
    for (int row = 0; row < canvas.height; ++row) {
      for (int col = 0; col < canvas.width; ++col) {
        // Scales luma to the pixel's covered share, 0 for black and 1 for white. The shares add up
        // to the square's area, whose root is its side: at zoom 1.2 the area is 48 * 48 = 2304 and
        // the side 48.
        const double v = static_cast<double>(y[static_cast<size_t>(row) * canvas.width + col] - black_) /
                         (white_ - black_);
        sum += v;
        sx += v * col;
        sy += v * row;
      }
    }
    return {sx / sum, sy / sum, std::sqrt(sum)};
  }

  // Declared first, so destroyed last, after the writer whose output file lies in it.
  TempDir dir_;
  HANDLE handle_ = nullptr;
  CDravik writer_;
  int black_ = 0, white_ = 0;
};

TEST_P(Jitter, TheSquareFollowsItsExactPath) {
  const FrameGeometry frame = GetParam();
  // Right of and below the centre, so that a zoom about the centre pushes the square right and
  // down. At 720 x 576 it starts at 504, 384, and at zoom 1.2 its right edge is at 580.8, still
  // inside the frame.
  const int left = frame.width / 2 + frame.width / 5;
  const int top = frame.height / 2 + frame.height / 6;
  Image picture(frame.width, frame.height);
  for (int y = top; y < top + kSide; ++y) {
    for (int x = left; x < left + kSide; ++x) std::memset(picture.At(x, y), 255, 3);
  }
  const PreparedPicture prepared = Prepare(picture.View());
  Renderer renderer;
  Image canvas(frame.width, frame.height);

  double worst = 0, squares = 0, worstSize = 0;
  Track last{};
  Track lastExact{};
  for (int i = 0; i < kFrames; ++i) {
    // Dividing by kFrames - 1 makes the last frame exactly 1.2; at 720 wide its window is 600 wide
    // and starts at 60.
    const double zoom = 1.0 + 0.2 * i / (kFrames - 1);
    const Window window{(frame.width - frame.width / zoom) / 2, (frame.height - frame.height / zoom) / 2,
                        frame.width / zoom, frame.height / zoom};
    ASSERT_TRUE(renderer.RenderWindow(prepared, window, frame, 0, canvas.AsCanvas()));
    const Track got = Measure(canvas);
    // The square's centre mapped into the frame, as a pixel index.
    const Track exact{(left + kSide / 2.0 - window.x) * zoom - 0.5,
                      (top + kSide / 2.0 - window.y) * zoom - 0.5, kSide * zoom};
    // At 720 x 576 the exact x runs from 504 + 20 - 0.5 = 523.5 to (524 - 60) * 1.2 - 0.5 = 556.3,
    // about 0.26 px a frame. Drawing at whole pixels would therefore stall and then jump.
    const double dx = got.x - exact.x;
    const double dy = got.y - exact.y;
    worst = std::max({worst, std::fabs(dx), std::fabs(dy)});
    squares += dx * dx + dy * dy;
    worstSize = std::max(worstSize, std::fabs(got.size - exact.size));
    if (i > 0) {
      // Moving right and down, each step at least a quarter of the exact one.
      EXPECT_GT(got.x - last.x, 0.25 * (exact.x - lastExact.x)) << "frame " << i;
      EXPECT_GT(got.y - last.y, 0.25 * (exact.y - lastExact.y)) << "frame " << i;
    }
    last = got;
    lastExact = exact;
  }
  // Each frame added two squares, one for x and one for y.
  const double rms = std::sqrt(squares / (2 * kFrames));
  RecordProperty("worst_px", std::to_string(worst));
  RecordProperty("rms_px", std::to_string(rms));
  EXPECT_LE(worst, 0.1);
  EXPECT_LE(rms, 0.03);
  EXPECT_LE(worstSize, 0.1);
  std::printf("%dx%d: worst %.4f px, rms %.4f px, size within %.4f px\n", frame.width, frame.height, worst,
              rms, worstSize);
}

// Gives suffixes such as 720x576; GoogleTest takes only letters, digits and underscores here.
std::string FrameName(const testing::TestParamInfo<FrameGeometry>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

INSTANTIATE_TEST_SUITE_P(Render, Jitter,
                         testing::Values(FrameGeometry{720, 576, 1.0}, FrameGeometry{1920, 1080, 1.0}),
                         FrameName);

}  // namespace
}  // namespace dravik::show::render
