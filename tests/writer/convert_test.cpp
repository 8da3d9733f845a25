// ImageToYUV: row order, channel order and plane positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Dravik.h"
#include "frame_view.h"
#include "support/temp_dir.h"
#include "tessaline/tessaline.h"
#include "writer_test_util.h"

namespace dravik::test {
namespace {

// Checks ImageToYUV in the caller's own destination, without reading an output file. Input is BGR
// with the bottom row stored first; output is a full Y plane followed by quarter-size Cb and Cr
// planes. The call takes no size: the writer supplies it, 60 x 30 before an opening and the opened
// size afterwards. Poison behind the frame reveals writes past its end.
constexpr uint8_t kPoison = 0xa5;
constexpr size_t kGuard = 64;

struct ColourCase {
  const char* name;
  uint8_t b, g, r;
  bool cbAboveCr;
};

const ColourCase kColours[] = {{"blue", 255, 0, 0, true}, {"red", 0, 0, 255, false}};

// A frame buffer with poisoned guard bytes behind the frame.
std::vector<uint8_t> Destination(int width, int height) {
  return std::vector<uint8_t>(FrameBytes(width, height) + kGuard, kPoison);
}

void ExpectSolidFrame(const std::vector<uint8_t>& frame, int width, int height, const ColourCase& colour) {
  // The chroma planes follow the luma directly: at 60 x 30 the Y plane takes 1800 bytes, Cb starts
  // at 1800 and Cr at 2250.
  const size_t luma = static_cast<size_t>(width) * height;
  const YCbCr want = ExpectedYCbCr(colour.r, colour.g, colour.b);
  for (size_t i = 0; i < luma; ++i) ASSERT_TRUE(Near(frame[i], want.y)) << "Y at " << i;
  for (size_t i = 0; i < luma / 4; ++i) {
    const int cb = frame[luma + i];
    const int cr = frame[luma + luma / 4 + i];
    ASSERT_TRUE(Near(cb, want.cb) && Near(cr, want.cr)) << "chroma at " << i;
    // Blue needs Cb above Cr and red the reverse, so swapped planes or swapped channels fail here
    // whatever tolerance Near allows.
    ASSERT_EQ(cb > cr, colour.cbAboveCr) << "chroma at " << i;
  }
  for (size_t i = FrameBytes(width, height); i < frame.size(); ++i) ASSERT_EQ(frame[i], kPoison);
}

TEST(ImageToYuv, PlanesOfAFreshAndAnOpenedWriter) {
  TempDir dir;
  CDravik fresh;
  CDravik opened;
  ASSERT_EQ(opened.InitYUV(CreateOutputFile(dir.File("o")), 720, 480, 0, 0u, 0), 1);
  struct {
    CDravik* writer;
    int width, height;
  } writers[] = {{&fresh, 60, 30}, {&opened, 720, 480}};
  for (const auto& w : writers) {
    for (const ColourCase& colour : kColours) {
      SCOPED_TRACE(testing::Message() << w.width << " x " << w.height << " " << colour.name);
      auto picture = SolidPicture(w.width, w.height, colour.b, colour.g, colour.r);
      auto frame = Destination(w.width, w.height);
      ASSERT_EQ(w.writer->ImageToYUV(picture.data(), frame.data()), 1);
      ExpectSolidFrame(frame, w.width, w.height, colour);
    }
  }
  // The working buffer outlives CloseFile: a destination of the host's own still works.
  opened.CloseFile();
  auto picture = SolidPicture(720, 480, 255, 0, 0);
  auto frame = Destination(720, 480);
  ASSERT_EQ(opened.ImageToYUV(picture.data(), frame.data()), 1);
  ExpectSolidFrame(frame, 720, 480, kColours[0]);
}

TEST(ImageToYuv, LastStoredRowBecomesTheTopRow) {
  CDravik writer;
  auto picture = SolidPicture(60, 30, 0, 0, 0);
  // The final 180 bytes are the last stored row, 60 pixels of 3 bytes without padding, so white
  // must appear at y = 0 alone.
  std::fill(picture.end() - 60 * 3, picture.end(), 255);
  auto frame = Destination(60, 30);
  ASSERT_EQ(writer.ImageToYUV(picture.data(), frame.data()), 1);
  FrameView view(frame.data(), 60, 30);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 60; ++x) {
      ASSERT_TRUE(Near(view.Y(x, y), y == 0 ? 235 : 16)) << x << ", " << y;
    }
  }
}

TEST(ImageToYuv, LeavesTheSourceAsItWasAndRepeatsExactly) {
  CDravik writer;
  std::vector<uint8_t> picture(60 * 30 * 3);
  // A row is 180 bytes, so i / 180 adds the row number: row 1 starts at 1260 + 1, which is 237 as
  // a byte.
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 7 + i / 180);
  const std::vector<uint8_t> original = picture;
  auto first = Destination(60, 30);
  auto second = Destination(60, 30);
  ASSERT_EQ(writer.ImageToYUV(picture.data(), first.data()), 1);
  ASSERT_EQ(writer.ImageToYUV(picture.data(), second.data()), 1);
  EXPECT_EQ(picture, original);
  EXPECT_EQ(first, second);
}

// A picture taller than any band of the conversion, its last band short:
// the same bytes as the three operations over the whole picture.
TEST(ImageToYuv, BandsGiveTheWholePicturesFrame) {
  constexpr int kWidth = 1920;
  constexpr int kHeight = 998;
  TempDir dir;
  CDravik writer;
  ASSERT_EQ(writer.InitYUV(CreateOutputFile(dir.File("o")), kWidth, kHeight, 0, 0u, 0), 1);
  std::vector<uint8_t> picture(3 * kWidth * kHeight);
  // A row is 5760 bytes and 5760 * 13 leaves 128 as a byte, so without the added 3 per row the
  // rows would repeat in pairs. With it, rows 0, 1 and 2 start at 0, 131 and 6, and a band placed
  // at the wrong row shows.
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 13 + i / 5760 * 3);
  auto frame = Destination(kWidth, kHeight);
  ASSERT_EQ(writer.ImageToYUV(picture.data(), frame.data()), 1);

  const int step = 3 * kWidth;
  const TessalineSize size{kWidth, kHeight};
  // Takes channels 2, 1, 0 and so turns BGR into RGB, the order the colour conversion below reads.
  const int order[3] = {2, 1, 0};
  std::vector<uint8_t> flipped(picture.size());
  ASSERT_EQ(
      velmora_ippiMirror_8u_C3R(picture.data(), step, flipped.data(), step, size, TESSALINE_AXIS_HORIZONTAL),
      TESSALINE_OK);
  ASSERT_EQ(velmora_ippiSwapChannels_8u_C3IR(flipped.data(), step, size, order), TESSALINE_OK);
  auto want = Destination(kWidth, kHeight);
  const size_t luma = static_cast<size_t>(kWidth) * kHeight;
  uint8_t* planes[3] = {want.data(), want.data() + luma, want.data() + luma + luma / 4};
  int steps[3] = {kWidth, kWidth / 2, kWidth / 2};
  ASSERT_EQ(velmora_ippiRGBToYCbCr420_8u_C3P3R(flipped.data(), step, planes, steps, size), TESSALINE_OK);
  // Both buffers began with the same poison, so this equality covers the guard bytes as well as
  // the three planes.
  EXPECT_TRUE(frame == want);
  writer.CloseFile();
}

}  // namespace
}  // namespace dravik::test
