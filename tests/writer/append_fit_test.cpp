// AppendFrame's fit: centring on the background and stretching, seen in the
// decoded frame.
#include <gtest/gtest.h>

#include <vector>

#include "Dravik.h"
#include "frame_view.h"
#include "support/stream_parser.h"
#include "support/temp_dir.h"
#include "writer_test_util.h"

namespace dravik::test {
namespace {

// Opens a 720 x 480 stream in a temporary folder, appends one picture, closes the writer and
// parses the file, so the checks see what was written rather than the writer's buffers. A picture
// that fits inside the frame is expected at its own size with background around it; one too large
// in either direction is expected stretched in both.
constexpr int kWidth = 720;
constexpr int kHeight = 480;

// The one frame a framed 720 x 480 stream holds after one AppendFrame call.
std::vector<uint8_t> AppendedFrame(const std::vector<uint8_t>& picture, int width, int height,
                                   unsigned int background) {
  TempDir dir;
  CDravik writer;
  EXPECT_EQ(writer.InitYUV(CreateOutputFile(dir.File("o")), kWidth, kHeight, 0, background, 0), 1);
  EXPECT_EQ(writer.AppendFrame(picture.data(), width, height, 1, nullptr), 1);
  writer.CloseFile();
  ParsedStream stream = ParseStream(ReadFileBytes(dir.File("o")), FrameBytes(kWidth, kHeight), true, true);
  EXPECT_TRUE(stream.complete);
  if (stream.frames.size() != 1) {
    ADD_FAILURE() << stream.frames.size() << " frames";
    // A blank frame of the right size keeps the callers' pixel loops in bounds after the failure
    // has been recorded.
    return std::vector<uint8_t>(FrameBytes(kWidth, kHeight));
  }
  return stream.frames[0];
}

YCbCr BackgroundColour(unsigned int background) {
  // Red is in the lowest byte: 0x00563412 gives red 0x12, green 0x34 and blue 0x56.
  return ExpectedYCbCr(background & 0xff, (background >> 8) & 0xff, (background >> 16) & 0xff);
}

// The margins expected around the picture. An odd remainder puts its extra pixel at the right and
// at the top: 720 - 101 = 619 gives 309 left and 310 right, 480 - 51 = 429 gives 214 below and 215
// above.
struct CentredCase {
  int width, height;
  unsigned int background;
  int left, bottom, right, top;
};

const CentredCase kCentred[] = {
    {100, 50, 0x00563412u, 310, 215, 310, 215},
    {101, 51, 0x000000ffu, 309, 214, 310, 215},
    {720, 100, 0x00563412u, 0, 190, 0, 190},
};

TEST(Fit, SmallerPicturesAreCentredOnTheBackground) {
  for (const CentredCase& c : kCentred) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    ASSERT_EQ(c.left + c.width + c.right, kWidth);
    ASSERT_EQ(c.bottom + c.height + c.top, kHeight);
    const auto frame =
        AppendedFrame(SolidPicture(c.width, c.height, 255, 255, 255), c.width, c.height, c.background);
    const FrameView view(frame.data(), kWidth, kHeight);
    const YCbCr white = ExpectedYCbCr(255, 255, 255);
    const YCbCr background = BackgroundColour(c.background);
    auto inside = [&](int x, int y) {
      return x >= c.left && x < kWidth - c.right && y >= c.top && y < kHeight - c.bottom;
    };
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        ASSERT_TRUE(Near(view.Y(x, y), inside(x, y) ? white.y : background.y)) << x << ", " << y;
      }
    }
    // Chroma blocks wholly on one side of the picture's edge.
    for (int y = 0; y < kHeight; y += 2) {
      for (int x = 0; x < kWidth; x += 2) {
        // Counts the block's pixels inside the picture. With 309 columns on the left, the block at
        // x = 308 is half covered and is skipped, as its chroma mixes both colours.
        const int covered = inside(x, y) + inside(x + 1, y) + inside(x, y + 1) + inside(x + 1, y + 1);
        if (covered == 0) {
          ASSERT_TRUE(NearColour(view.At(x, y), background)) << x << ", " << y << ": " << view.At(x, y);
        } else if (covered == 4) {
          ASSERT_TRUE(NearColour(view.At(x, y), white)) << x << ", " << y << ": " << view.At(x, y);
        }
      }
    }
  }
}

// A 2 x 2 checkerboard, white in the top left quarter (rows stored bottom first).
std::vector<uint8_t> Quarters(int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
  for (int row = 0; row < height; ++row) {
    const bool top = height - 1 - row < height / 2;
    for (int x = 0; x < width; ++x) {
      // White where left and top are both true or both false, which makes the bottom right quarter
      // white too.
      const uint8_t value = (x < width / 2) == top ? 255 : 0;
      for (int k = 0; k < 3; ++k) pixels[(static_cast<size_t>(row) * width + x) * 3 + k] = value;
    }
  }
  return pixels;
}

TEST(Fit, LargerPicturesAreStretchedOverTheWholeFrame) {
  // 960 x 100: x factor 0.75, y factor 4.8; 640 x 720: 1.125 and 480 / 720.
  const struct { int width, height; } cases[] = {{960, 100}, {640, 720}, {721, 480}};
  // 960 x 100 is lower than the frame but too wide, so its height is stretched as well; 721 x 480
  // is too wide by one column.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const auto frame = AppendedFrame(Quarters(c.width, c.height), c.width, c.height, 0x00563412u);
    const FrameView view(frame.data(), kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // Resampling may blend black and white at the middle, so columns 358 to 362 and rows 238
        // to 242 are left out.
        if (std::abs(x - kWidth / 2) < 3 || std::abs(y - kHeight / 2) < 3) continue;
        const bool white = (x < kWidth / 2) == (y < kHeight / 2);
        ASSERT_TRUE(Near(view.Y(x, y), white ? 235 : 16)) << x << ", " << y << ": " << view.Y(x, y);
      }
    }
  }
}

TEST(Fit, PictureOfTheFrameSizeIsConvertedAsItIs) {
  auto picture = Quarters(kWidth, kHeight);
  EXPECT_EQ(AppendedFrame(picture, kWidth, kHeight, 0x00563412u), ConvertedFrame(picture, kWidth, kHeight));
}

}  // namespace
}  // namespace dravik::test
