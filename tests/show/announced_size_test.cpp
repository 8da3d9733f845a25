/*
 * Reads width, height and a lower bound on the file size from the leading bytes of PNG, JPEG, BMP
 * and TIFF data, without decoding pixels. The headers are built in memory, and each format's
 * reader is also given every shorter prefix, which must yield no size. For PNG and JPEG the tests
 * work out leastFileBytes, the fewest bytes that could hold the announced pixels.
 * CheckAnnouncedSize then compares that bound with the real file size and throws a PictureError
 * when the file is too small.
 */
#include "show/picture/announced_size.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "show/picture/picture.h"
#include "support/test_pictures.h"

namespace dravik::show {
namespace {

TEST(AnnouncedSize, PngHeader) {
  const auto png = testpic::PngHeaderOnly(100000, 7);
  const auto size = PngAnnouncedSize(png.data(), png.size());
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 100000u);
  EXPECT_EQ(size->height, 7u);
  // Width and height end at byte 24: 8 bytes of signature, 8 of chunk length and type, then 4 for
  // each number.
  for (size_t cut = 0; cut < 24; ++cut) EXPECT_FALSE(PngAnnouncedSize(png.data(), cut)) << cut;
}

TEST(AnnouncedSize, JpegFrameHeaderAfterOtherSegments) {
  // The DHT marker C4 lies among the frame markers C0 to CF but is no frame header, so it has to
  // be stepped over by its length. The doubled FF before C2 is a permitted fill byte. Height comes
  // before width, and the data stops right after the width, so any cut loses part of it.
  const std::vector<unsigned char> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00,  // APP0
                                           0xFF, 0xC4, 0x00, 0x03, 0x00,                    // DHT, skipped
                                           0xFF, 0xFF, 0xC2, 0x00, 0x11, 0x08, 0xFF, 0xF0, 0x12, 0x34};
  const auto size = JpegAnnouncedSize(jpeg.data(), jpeg.size());
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 0x1234u);
  EXPECT_EQ(size->height, 0xFFF0u);
  for (size_t cut = 0; cut < jpeg.size(); ++cut) EXPECT_FALSE(JpegAnnouncedSize(jpeg.data(), cut)) << cut;
  // The scan marker DA comes before any frame header, so there is no size to report.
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
  // The height field ends at byte 26: a 14-byte file header, then 4 bytes each for header size,
  // width and height.
  for (size_t cut = 0; cut < 26; ++cut) EXPECT_FALSE(BmpAnnouncedSize(bmp.data(), cut)) << cut;
}

// Gives the refusal's message, or an empty string when the size is accepted. Exceptions of other
// types pass through and fail the test.
std::string RefusalOf(const AnnouncedSize& size, uint64_t fileBytes) {
  try {
    CheckAnnouncedSize(size, fileBytes, "PNG");
  } catch (const PictureError& error) {
    return error.what();
  }
  return {};
}

TEST(AnnouncedSize, APngCannotInflateToMoreThanItsDeflateBound) {
  // 74 bytes announcing 18918 x 18918 RGBA: 1.4 GB of pixels from no data.
  const auto png = testpic::PngHeaderOnly(18918, 18918, 6);
  const auto size = PngAnnouncedSize(png.data(), png.size());
  ASSERT_TRUE(size);
  // Deflate expands data at most about 1032 times, so 1,431,562,896 bytes of pixels need at least
  // 1,387,173 bytes of file, rounded down. A file of exactly that size is accepted.
  EXPECT_EQ(size->leastFileBytes, uint64_t{18918} * 18918 * 4 / 1032);
  EXPECT_NE(RefusalOf(*size, png.size()).find("announces 18918 x 18918 pixels"), std::string::npos);
  EXPECT_EQ(RefusalOf(*size, size->leastFileBytes), "");
  // Bits a pixel by colour type and depth: grey 1-bit, palette, grey+alpha 16-bit.
  const struct {
    unsigned char type, depth;
    uint64_t rowBytes;
  } kinds[] = {{0, 1, 1000 / 8}, {3, 8, 1000}, {4, 16, 4000}};
  for (const auto& kind : kinds) {
    // The height of 1032 cancels the divisor, leaving the bytes of one row as the bound: 125, 1000
    // and 4000. Byte 24, right after the height, is the bit depth.
    auto header = testpic::PngHeaderOnly(1000, 1032, kind.type);
    header[24] = kind.depth;
    EXPECT_EQ(PngAnnouncedSize(header.data(), header.size())->leastFileBytes, kind.rowBytes)
        << int{kind.type};
  }
}

TEST(AnnouncedSize, HuffmanJpegsSpendBitsOnEveryBlock) {
  // A frame header of 2000 x 1000: 250 x 125 blocks at full size, 125 x 63 at half.
  auto frame = [](unsigned marker, std::vector<unsigned char> sampling) {
    // The height comes first, 03 E8 for 1000, then the width, 07 D0 for 2000. Each component adds
    // its number, its sampling factors (horizontal in the high four bits) and a table index.
    std::vector<unsigned char> jpeg = {0xFF, 0xD8, 0xFF, static_cast<unsigned char>(marker),
                                       0x00, 0x00, 0x08, 0x03,
                                       0xE8, 0x07, 0xD0, static_cast<unsigned char>(sampling.size())};
    for (size_t c = 0; c < sampling.size(); ++c)
      jpeg.insert(jpeg.end(), {static_cast<unsigned char>(c + 1), sampling[c], 0});
    return jpeg;
  };
  // At two bits a block, grey gives 31250 * 2 / 8 = 7812 bytes and 4:2:0 gives (31250 + 2 * 7875)
  // * 2 / 8 = 11750. The progressive case counts only the component with the fewest blocks: 7875 /
  // 8 = 984. A bound of 0 refuses no file, yet the dimensions are still reported.
  const struct {
    unsigned marker;
    std::vector<unsigned char> sampling;
    uint64_t least;
  } cases[] = {
      {0xC0, {0x11}, 250 * 125 * 2 / 8},                               // grey: two bits a block
      {0xC1, {0x22, 0x11, 0x11}, (250 * 125 + 2 * 125 * 63) * 2 / 8},  // 4:2:0
      {0xC2, {0x22, 0x11, 0x11}, 125 * 63 / 8},  // progressive: a bit a block of the least
      {0xC9, {0x11}, 0},                         // arithmetic: no bound
      {0xC0, {0x01}, 0},                         // a sampling the decoder refuses
  };
  for (const auto& c : cases) {
    const auto jpeg = frame(c.marker, c.sampling);
    const auto size = JpegAnnouncedSize(jpeg.data(), jpeg.size());
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 2000u);
    EXPECT_EQ(size->height, 1000u);
    EXPECT_EQ(size->leastFileBytes, c.least) << std::hex << c.marker;
  }
}

TEST(AnnouncedSize, TiffFirstDirectoryInEitherByteOrder) {
  for (bool big : {false, true}) {
    testpic::TiffLayout layout;
    layout.bigEndian = big;
    layout.pages = 2;
    const auto tiff = testpic::TiffFile(5, 3, testpic::TiffKind::kRgb8, testpic::Distinct, nullptr, layout);
    const auto size = TiffAnnouncedSize(tiff.data(), tiff.size());
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 5u);
    EXPECT_EQ(size->height, 3u);
  }
  // Both numbers exceed 65535, so they need 32-bit entries.
  const auto huge = testpic::TiffHeaderOnly(100000, 70000);
  const auto size = TiffAnnouncedSize(huge.data(), huge.size());
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 100000u);
  // The width and height entries end at byte 40.
  for (size_t cut = 0; cut < 40; ++cut) EXPECT_FALSE(TiffAnnouncedSize(huge.data(), cut)) << cut;
}

}  // namespace
}  // namespace dravik::show
