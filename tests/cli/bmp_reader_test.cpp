/*
 * Runs read_bmp on bitmaps built in memory. Good files come from a pattern function of x and y,
 * and the same function gives the expected bottom-up BGR bytes, so neither depth nor row order may
 * show in the result. Bad files are copies of one good file with a header field changed or the end
 * cut off, and each must raise a PictureError that names its reason.
 */
#include "picture/bmp_reader.h"

#include <gtest/gtest.h>

#include "support/test_pictures.h"

namespace cli {
namespace {

using testpic::Rgb;

Rgb four_colours(int x, int y) {
  static const Rgb colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {250, 250, 250}};
  // Few enough colours for a 4-bit palette. Pixel (3, 1) gives (1 + 1) % 4, the blue entry; each
  // row is shifted, so swapped rows differ.
  return colours[(x / 2 + y) % 4];
}
Rgb two_colours(int x, int y) {
  // The dark colour has three different channels, so exchanged red and blue would show.
  return (x + y) % 2 ? Rgb{255, 255, 255} : Rgb{10, 20, 30};
}

TEST(BmpReader, ReadsEveryDepthAndRowOrderIntoTheWritersLayout) {
  struct Case {
    int bits;
    testpic::Pattern pattern;
  };
  const Case cases[] = {{1, two_colours},
                        {4, four_colours},
                        {8, testpic::distinct},
                        {24, testpic::distinct},
                        {32, testpic::distinct}};
  for (const Case& c : cases) {
    for (bool top_down : {false, true}) {
      // Widths 5 and 7 give padded rows at every depth.
      for (int width : {5, 7}) {
        const int height = 3;
        const auto file = testpic::bmp_file(width, height, c.bits, top_down, c.pattern);
        const Picture picture = read_bmp(file.data(), file.size());
        EXPECT_EQ(picture.width, width);
        EXPECT_EQ(picture.height, height);
        EXPECT_EQ(picture.bgr, testpic::bottom_up_bgr(width, height, c.pattern))
            << c.bits << " bits, top_down " << top_down << ", width " << width;
      }
    }
  }
}

TEST(BmpReader, RefusesLyingAndTruncatedFilesWithoutReadingPastThem) {
  const auto good = testpic::bmp_file(6, 4, 24, false, testpic::distinct);
  // Width is little-endian at byte 18. At 65536 wide, four rows need 786432 bytes: below the 1 GiB
  // limit but far more than the file holds, hence "truncated".
  auto huge = good;
  huge[18] = 0x00;
  huge[19] = 0x00;
  huge[20] = 0x01;
  huge[21] = 0x00;  // width 65536
  // Four rows of this width need about 24 GiB, which no longer fits 32-bit arithmetic. The size
  // limit has to answer before the file length does.
  auto enormous = good;
  enormous[18] = 0xFF;
  enormous[19] = 0xFF;
  enormous[20] = 0xFF;
  enormous[21] = 0x7F;  // width 2^31-1
  // Sets the sign bit: 6 becomes 0xFF000006, which is -16777210.
  auto negative_width = good;
  negative_width[21] = 0xFF;
  auto bad_depth = good;
  bad_depth[28] = 16;
  auto compressed = good;
  compressed[30] = 1;  // RLE8
  // The offset of the pixels becomes 240, past the end of a file of 54 header bytes and four
  // 20-byte rows.
  auto pixels_past_end = good;
  pixels_past_end[10] = 0xF0;
  const std::vector<unsigned char> short_header(good.begin(), good.begin() + 30);
  // Rows of 18 bytes are padded to 20, so the lost byte is only padding, yet the file is still
  // refused.
  const std::vector<unsigned char> short_pixels(good.begin(), good.end() - 1);

  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"huge width", huge, "truncated"},
      {"enormous width", enormous, "1 GiB"},
      {"negative width", negative_width, "no pixels"},
      {"16 bits", bad_depth, "16-bit"},
      {"compressed", compressed, "compressed"},
      {"pixels past the end", pixels_past_end, "truncated"},
      {"short header", short_header, "truncated"},
      {"short pixels", short_pixels, "truncated"},
  };
  for (const Case& c : cases) {
    try {
      read_bmp(c.bytes.data(), c.bytes.size());
      // Reached only when read_bmp returns instead of throwing.
      ADD_FAILURE() << c.name << " accepted";
    } catch (const PictureError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos)
          << c.name << ": " << error.what();
    }
  }
}

}  // namespace
}  // namespace cli
