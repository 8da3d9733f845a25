#include "show/picture/bmp_reader.h"

#include <gtest/gtest.h>

#include "support/test_pictures.h"

namespace dravik::show {
namespace {

using testpic::Rgb;

Rgb FourColours(int x, int y) {
  static const Rgb kColours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {250, 250, 250}};
  return kColours[(x / 2 + y) % 4];
}
Rgb TwoColours(int x, int y) {
  return (x + y) % 2 ? Rgb{255, 255, 255} : Rgb{10, 20, 30};
}

TEST(BmpReader, ReadsEveryDepthAndRowOrderIntoTheWritersLayout) {
  struct Case {
    int bits;
    testpic::Pattern pattern;
  };
  const Case cases[] = {{1, TwoColours},
                        {4, FourColours},
                        {8, testpic::Distinct},
                        {24, testpic::Distinct},
                        {32, testpic::Distinct}};
  for (const Case& c : cases) {
    for (bool topDown : {false, true}) {
      // Widths 5 and 7 give padded rows at every depth.
      for (int width : {5, 7}) {
        const int height = 3;
        const auto file = testpic::BmpFile(width, height, c.bits, topDown, c.pattern);
        const Picture picture = ReadBmp(file.data(), file.size());
        EXPECT_EQ(picture.width, width);
        EXPECT_EQ(picture.height, height);
        EXPECT_EQ(picture.bgr, testpic::BottomUpBgr(width, height, c.pattern))
            << c.bits << " bits, top_down " << topDown << ", width " << width;
      }
    }
  }
}

// biClrUsed 0 means a full palette of 256, but writers also leave it 0 for a
// shorter one that ends where the pixels begin.
TEST(BmpReader, ReadsAnEightBitFileWithSixteenColoursAndNoColourCount) {
  auto sixteen = [](int x, int y) {
    return Rgb{static_cast<unsigned char>(x * 30), static_cast<unsigned char>(y * 100), 7};
  };
  auto file = testpic::BmpFile(8, 2, 8, false, sixteen);
  ASSERT_EQ(file[10], 14 + 40 + 16 * 4);  // the pixels right after 16 entries
  ASSERT_EQ(file[46], 16);
  file[46] = 0;  // biClrUsed
  const Picture picture = ReadBmp(file.data(), file.size());
  EXPECT_EQ(picture.bgr, testpic::BottomUpBgr(8, 2, sixteen));
}

TEST(BmpReader, RefusesLyingAndTruncatedFilesWithoutReadingPastThem) {
  const auto good = testpic::BmpFile(6, 4, 24, false, testpic::Distinct);
  auto huge = good;
  huge[18] = 0x00;
  huge[19] = 0x00;
  huge[20] = 0x01;
  huge[21] = 0x00;  // width 65536
  auto enormous = good;
  enormous[18] = 0xFF;
  enormous[19] = 0xFF;
  enormous[20] = 0xFF;
  enormous[21] = 0x7F;  // width 2^31-1
  auto negativeWidth = good;
  negativeWidth[21] = 0xFF;
  auto badDepth = good;
  badDepth[28] = 16;
  auto compressed = good;
  compressed[30] = 1;  // RLE8
  auto pixelsPastEnd = good;
  pixelsPastEnd[10] = 0xF0;
  const std::vector<unsigned char> shortHeader(good.begin(), good.begin() + 30);
  const std::vector<unsigned char> shortPixels(good.begin(), good.end() - 1);

  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"huge width", huge, "truncated"},
      {"enormous width", enormous, "1 GiB"},
      {"negative width", negativeWidth, "no pixels"},
      {"16 bits", badDepth, "16-bit"},
      {"compressed", compressed, "compressed"},
      {"pixels past the end", pixelsPastEnd, "truncated"},
      {"short header", shortHeader, "truncated"},
      {"short pixels", shortPixels, "truncated"},
  };
  for (const Case& c : cases) {
    try {
      ReadBmp(c.bytes.data(), c.bytes.size());
      ADD_FAILURE() << c.name << " accepted";
    } catch (const PictureError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos)
          << c.name << ": " << error.what();
    }
  }
}

}  // namespace
}  // namespace dravik::show
