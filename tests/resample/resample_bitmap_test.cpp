// ResampleBitmap: the rounded width, the factors, row order, refusals, and
// the result appended as it is.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Dravik.h"
#include "support/alloc_fail.h"
#include "support/temp_dir.h"
#include "tessaline/tessaline.h"
#include "writer/frame_view.h"
#include "writer/writer_test_util.h"

namespace dravik::test {
namespace {

// The zeroing leaves biCompression at 0, which is BI_RGB, and biSizeImage at 0. A negative height
// passes through unchanged, which is how the tests describe a top-down picture.
BITMAPINFOHEADER HeaderOf(int width, int height) {
  BITMAPINFOHEADER header;
  std::memset(&header, 0, sizeof header);
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  return header;
}

// Owns what ResampleBitmap hands over.
struct Resampled {
  // The buffer belongs to the caller and is released with free, not delete. After a refused call
  // pixels is null, and free accepts that.
  ~Resampled() { std::free(pixels); }
  unsigned char* pixels = nullptr;
};

// Left half one colour, right half another, each pixel's bytes b, g, r.
std::vector<uint8_t> Halves(int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < pixels.size(); i += 3) {
    // i / 3 is the pixel's index and the remainder by width its column, so all rows are alike and
    // row order cannot affect a test that uses this picture. Rows are packed without padding,
    // which at width 320 is also a whole number of 4-byte units (960 bytes).
    const bool left = static_cast<int>(i / 3 % width) < width / 2;
    pixels[i] = left ? 20 : 220;
    pixels[i + 1] = left ? 200 : 60;
    pixels[i + 2] = left ? 240 : 10;
  }
  return pixels;
}

TEST(ResampleBitmap, StretchesOverTheWidthRoundedUpToAMultipleOf4) {
  const auto picture = Halves(320, 240);
  for (int requested : {641, 640}) {
    SCOPED_TRACE(requested);
    // 641 + 3 = 644, which already has its two low bits clear. 640 + 3 = 643 is cut back to 640,
    // so a multiple of 4 keeps its width.
    const int width = (requested + 3) & ~3;
    Resampled result;
    ASSERT_EQ(ResampleBitmap(picture.data(), HeaderOf(320, 240), &result.pixels, requested, 480), 1);
    ASSERT_NE(result.pixels, nullptr);
    // The primitive with the rounded width's factor, 644 / 320 for 641.
    std::vector<uint8_t> expected(static_cast<size_t>(width) * 480 * 3);
    // The source stride is 320 * 3 = 960 bytes. The horizontal factor comes from the rounded
    // width, 644 / 320 = 2.0125; with 641 / 320 the picture would end short of the last columns.
    ASSERT_EQ(velmora_ippiResize_8u_C3R(picture.data(), TessalineSize{320, 240}, 960,
                                        TessalineRect{0, 0, 320, 240}, expected.data(), width * 3,
                                        TessalineSize{width, 480}, width / 320.0, 2.0, 2),
              0);
    EXPECT_EQ(std::vector<uint8_t>(result.pixels, result.pixels + expected.size()), expected);
    // No blank column: the last one holds the right half's colour.
    const uint8_t* last = result.pixels + (static_cast<size_t>(479) * width + width - 1) * 3;
    EXPECT_EQ(last[0], 220);
    EXPECT_EQ(last[2], 10);
  }
}

TEST(ResampleBitmap, NarrowWidthsBecomeFourOrEight) {
  const auto picture = SolidPicture(7, 5, 90, 140, 210);
  // Pairs of requested and resulting width. A result row takes 12 or 24 bytes, already a multiple
  // of 4, so the rows follow each other without padding.
  const int widths[][2] = {{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 8}};
  for (const auto& w : widths) {
    SCOPED_TRACE(w[0]);
    Resampled result;
    ASSERT_EQ(ResampleBitmap(picture.data(), HeaderOf(7, 5), &result.pixels, w[0], 3), 1);
    // Every byte of the w[1] x 3 result is written with the one colour.
    EXPECT_EQ(std::vector<uint8_t>(result.pixels, result.pixels + w[1] * 3 * 3),
              SolidPicture(w[1], 3, 90, 140, 210));
  }
}

TEST(ResampleBitmap, KeepsTheRowOrderOfBottomUpAndTopDownPictures) {
  // The first stored row differs from the others.
  auto picture = SolidPicture(16, 8, 0, 0, 0);
  // Only the first 16 * 3 bytes, row 0 in memory, become white, so a flip would show up at either
  // end of the result.
  std::fill(picture.begin(), picture.begin() + 16 * 3, 255);
  Resampled bottomUp;
  Resampled topDown;
  Resampled other;
  ASSERT_EQ(ResampleBitmap(picture.data(), HeaderOf(16, 8), &bottomUp.pixels, 32, 16), 1);
  ASSERT_EQ(ResampleBitmap(picture.data(), HeaderOf(16, -8), &topDown.pixels, 32, 16), 1);
  BITMAPINFOHEADER thirtyTwoBits = HeaderOf(16, 8);
  // The data stays at three bytes a pixel. An equal result shows that the header's bit count does
  // not change how the rows are read; at four bytes a pixel they would need 512 bytes, and the
  // picture has 384.
  thirtyTwoBits.biBitCount = 32;
  ASSERT_EQ(ResampleBitmap(picture.data(), thirtyTwoBits, &other.pixels, 32, 16), 1);
  const size_t bytes = 32 * 16 * 3;
  EXPECT_EQ(bottomUp.pixels[0], 255);
  EXPECT_EQ(bottomUp.pixels[bytes - 1], 0);
  EXPECT_EQ(std::memcmp(topDown.pixels, bottomUp.pixels, bytes), 0);
  EXPECT_EQ(std::memcmp(other.pixels, bottomUp.pixels, bytes), 0);
}

TEST(ResampleBitmap, RefusesWhatItCannotScale) {
  const auto picture = SolidPicture(8, 8, 0, 0, 0);
  // The large sizes probe the arithmetic: 40000 x 20000 x 3 is 2.4 billion bytes, more than an int
  // holds, INT_MAX cannot be rounded up to a multiple of 4, and INT_MIN has no positive
  // counterpart. The picture holds just 64 pixels, so the 50000 x 50000 source has to be refused
  // before its pixels are read.
  const struct {
    const uint8_t* pixels;
    int width, height, newWidth, newHeight;
  } refused[] = {
      {nullptr, 8, 8, 8, 8},
      {picture.data(), 0, 8, 8, 8},
      {picture.data(), 8, 0, 8, 8},
      {picture.data(), -8, 8, 8, 8},
      {picture.data(), 8, 8, 0, 8},
      {picture.data(), 8, 8, 8, 0},
      {picture.data(), 8, 8, -5, 8},
      {picture.data(), 8, 8, 8, -1},
      {picture.data(), 8, 8, 40000, 20000},
      {picture.data(), 8, 8, INT_MAX, 1},
      {picture.data(), 8, INT_MIN, 8, 8},
      {picture.data(), 50000, 50000, 8, 8},
  };
  unsigned char sentinel = 0;
  for (const auto& r : refused) {
    SCOPED_TRACE(testing::Message() << r.width << " x " << r.height << " to " << r.newWidth << " x "
                                    << r.newHeight);
    // Starting from a non-null pointer proves that the refusal itself sets the output to null, so
    // a caller may free it in either case.
    unsigned char* result = &sentinel;
    EXPECT_EQ(ResampleBitmap(r.pixels, HeaderOf(r.width, r.height), &result, r.newWidth, r.newHeight), 0);
    EXPECT_EQ(result, nullptr);
  }
  // With nowhere to store the result the call has to return 0 without writing through the pointer.
  EXPECT_EQ(ResampleBitmap(picture.data(), HeaderOf(8, 8), nullptr, 8, 8), 0);
}

TEST(ResampleBitmap, AFailedAllocationGivesNoBuffer) {
  const auto picture = SolidPicture(8, 8, 0, 0, 0);
  unsigned char sentinel = 0;
  unsigned char* result = &sentinel;
  int status;
  {
    // The block limits the failure object to this one call: the picture is allocated before it,
    // and the checks, which may allocate too, run after it is gone.
    AllocFailure fail(1);
    status = ResampleBitmap(picture.data(), HeaderOf(8, 8), &result, 16, 16);
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(result, nullptr);
}

TEST(ResampleBitmap, TheResultIsAppendedAsItIs) {
  TempDir dir;
  CDravik writer;
  // The writer is opened at 644, the width that a request for 641 rounds up to, so the resampled
  // picture matches the frame exactly.
  ASSERT_EQ(writer.InitYUV(CreateOutputFile(dir.File("o")), 644, 480, 0, 0x00ff00ffu, 0), 1);
  ASSERT_EQ(writer.m_nWidth, 644);
  Resampled result;
  ASSERT_EQ(ResampleBitmap(Halves(320, 240).data(), HeaderOf(320, 240), &result.pixels, 641, 480), 1);
  std::vector<uint8_t> expected(FrameBytes(644, 480));
  // The direct conversion of the same pixels is the reference: if AppendFrame scaled or shifted
  // the picture, the written bytes would differ from it.
  ASSERT_EQ(writer.ImageToYUV(result.pixels, expected.data()), 1);
  EXPECT_EQ(writer.AppendFrame(result.pixels, 644, 480, 1, nullptr), 1);
  writer.CloseFile();
  const auto written = ReadFileBytes(dir.File("o"));
  // The frame's data is the tail of the file, behind 40 + 6 = 46 bytes, the same offset at which
  // the view below starts.
  ASSERT_EQ(written.size(), 40 + 6 + expected.size());
  EXPECT_EQ(std::vector<uint8_t>(written.end() - expected.size(), written.end()), expected);
  // Both halves fill the frame, with no background (magenta) anywhere.
  const FrameView view(written.data() + 46, 644, 480);
  // The halves store b, g, r as 20, 200, 240, while the expected colour is given as r, g, b.
  // Columns 4 and 639 lie near the two side edges, where a picture narrower than the frame would
  // let the background through.
  EXPECT_TRUE(NearColour(view.At(4, 240), ExpectedYCbCr(240, 200, 20))) << view.At(4, 240);
  EXPECT_TRUE(NearColour(view.At(639, 240), ExpectedYCbCr(10, 60, 220))) << view.At(639, 240);
}

}  // namespace
}  // namespace dravik::test
