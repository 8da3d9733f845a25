#include "show/picture/announced_size.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_pictures.h"

namespace dravik::show {
namespace {

TEST(AnnouncedSize, PngHeader) {
  const auto png = testpic::PngHeaderOnly(100000, 7);
  const auto size = PngAnnouncedSize(png.data(), png.size());
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 100000u);
  EXPECT_EQ(size->height, 7u);
  for (size_t cut = 0; cut < 24; ++cut) EXPECT_FALSE(PngAnnouncedSize(png.data(), cut)) << cut;
}

TEST(AnnouncedSize, JpegFrameHeaderAfterOtherSegments) {
  const std::vector<unsigned char> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00,  // APP0
                                           0xFF, 0xC4, 0x00, 0x03, 0x00,                    // DHT, skipped
                                           0xFF, 0xFF, 0xC2, 0x00, 0x11, 0x08, 0xFF, 0xF0, 0x12, 0x34};
  const auto size = JpegAnnouncedSize(jpeg.data(), jpeg.size());
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 0x1234u);
  EXPECT_EQ(size->height, 0xFFF0u);
  for (size_t cut = 0; cut < jpeg.size(); ++cut) EXPECT_FALSE(JpegAnnouncedSize(jpeg.data(), cut)) << cut;
  const std::vector<unsigned char> scanFirst = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xC0};
  EXPECT_FALSE(JpegAnnouncedSize(scanFirst.data(), scanFirst.size()));
}

TEST(AnnouncedSize, BitmapHeaderOfEitherRowOrder) {
  for (bool topDown : {false, true}) {
    const auto bmp = testpic::BmpFile(5, 3, 24, topDown, testpic::Distinct);
    const auto size = BmpAnnouncedSize(bmp.data(), bmp.size());
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 5u);
    EXPECT_EQ(size->height, 3u);
  }
  const auto bmp = testpic::BmpFile(5, 3, 24, false, testpic::Distinct);
  for (size_t cut = 0; cut < 26; ++cut) EXPECT_FALSE(BmpAnnouncedSize(bmp.data(), cut)) << cut;
}

}  // namespace
}  // namespace dravik::show
