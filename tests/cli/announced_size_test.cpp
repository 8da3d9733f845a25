/*
 * Checks that width and height can be read from the first bytes of a PNG, a JPEG and a bitmap,
 * without the picture data. The tests hand over a header, compare the size found, then repeat with
 * shorter lengths, which must give no answer. The bytes past a cut are still in the buffer, so a
 * reader that ignored its length argument would be caught.
 */
#include "picture/announced_size.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_pictures.h"

namespace cli {
namespace {

TEST(AnnouncedSize, PngHeader) {
  const auto png = testpic::png_header_only(100000, 7);
  const auto size = png_announced_size(png.data(), png.size());
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 100000u);
  EXPECT_EQ(size->height, 7u);
  // The size ends at byte 24: 8 of signature, 8 of chunk length and type, 4 each of width and
  // height.
  for (size_t cut = 0; cut < 24; ++cut) EXPECT_FALSE(png_announced_size(png.data(), cut)) << cut;
}

TEST(AnnouncedSize, JpegFrameHeaderAfterOtherSegments) {
  // Segment lengths count their own two bytes, so 0x0004 leaves two to skip. The extra 0xFF before
  // 0xC2 is fill. The frame header stores height before width and ends early, short of its stated
  // 17 bytes.
  const std::vector<unsigned char> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00,  // APP0
                                           0xFF, 0xC4, 0x00, 0x03, 0x00,                    // DHT, skipped
                                           0xFF, 0xFF, 0xC2, 0x00, 0x11, 0x08, 0xFF, 0xF0, 0x12, 0x34};
  const auto size = jpeg_announced_size(jpeg.data(), jpeg.size());
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 0x1234u);
  EXPECT_EQ(size->height, 0xFFF0u);
  for (size_t cut = 0; cut < jpeg.size(); ++cut) EXPECT_FALSE(jpeg_announced_size(jpeg.data(), cut)) << cut;
  // A frame marker after the start of scan does not count.
  const std::vector<unsigned char> scan_first = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xC0};
  EXPECT_FALSE(jpeg_announced_size(scan_first.data(), scan_first.size()));
}

TEST(AnnouncedSize, BitmapHeaderOfEitherRowOrder) {
  for (bool top_down : {false, true}) {
    const auto bmp = testpic::bmp_file(5, 3, 24, top_down, testpic::distinct);
    const auto size = bmp_announced_size(bmp.data(), bmp.size());
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 5u);
    EXPECT_EQ(size->height, 3u);
  }
  const auto bmp = testpic::bmp_file(5, 3, 24, false, testpic::distinct);
  // The height field occupies bytes 22 to 25.
  for (size_t cut = 0; cut < 26; ++cut) EXPECT_FALSE(bmp_announced_size(bmp.data(), cut)) << cut;
}

}  // namespace
}  // namespace cli
