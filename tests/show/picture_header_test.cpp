// Headers without pixels: kind, upright size and the date taken, from the
// file's first bytes.
#include "show/picture/picture_header.h"

#include <gtest/gtest.h>

#include "show/picture/exif_orientation.h"
#include "show/picture/picture.h"
#include "support/test_pictures.h"

namespace dravik::show {
namespace {

// ReadPictureHeader takes a path, so bytes built in memory go through a file in the temporary
// folder. Each call passes a name of its own, so no picture overwrites another.
std::string Saved(const std::string& name, const std::vector<unsigned char>& bytes) {
  const std::string path = testpic::TempFolder() + "/" + name;
  testpic::WriteFile(path, bytes);
  return path;
}

TEST(PictureHeader, KindUprightSizeAndDateTaken) {
  testpic::TiffLayout layout;
  // Orientation 8 exchanges the axes: the 5 x 3 pixels stored here must be reported as 3 x 5.
  layout.orientation = 8;
  layout.dateTaken = "2024:07:14 18:03:59";
  const PictureHeader tiff = ReadPictureHeader(Saved(
      "dated.tif", testpic::TiffFile(5, 3, testpic::TiffKind::kRgb8, testpic::Distinct, nullptr, layout)));
  EXPECT_EQ(tiff.kind, PictureKind::kTiff);
  EXPECT_EQ(tiff.width, 3);  // turned a quarter
  EXPECT_EQ(tiff.height, 5);
  EXPECT_EQ(tiff.dateTaken, "2024:07:14 18:03:59");

  const PictureHeader bmp =
      ReadPictureHeader(Saved("plain.bmp", testpic::BmpFile(7, 2, 24, true, testpic::Distinct)));
  EXPECT_EQ(bmp.kind, PictureKind::kBmp);
  EXPECT_EQ(bmp.width, 7);
  EXPECT_EQ(bmp.height, 2);
  EXPECT_EQ(bmp.dateTaken, "");
}

TEST(PictureHeader, RefusesWhatCannotBeRead) {
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    // A fragment looked for in the error's message, so the words around it may change without
    // breaking the test.
    const char* reason;
  };
  // The first has a JPEG's name but not its bytes, so the name alone must not decide. The second
  // claims 10^10 pixels, past 1 GiB even at one byte each, with no pixels behind the claim. The
  // third is a TIFF header pointing at offset 8, where a directory of zero entries stands.
  const Case cases[] = {
      {"text.jpg", {'h', 'i'}, "not a BMP, JPEG, PNG"},
      {"huge.tif", testpic::TiffHeaderOnly(100000, 100000), "1 GiB"},
      {"bare.tif", {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0}, "corrupt TIFF: no picture size"},
  };
  for (const Case& c : cases) {
    try {
      ReadPictureHeader(Saved(c.name, c.bytes));
      // Reached when nothing was thrown; it records the failure and lets the remaining cases run.
      ADD_FAILURE() << c.name << " accepted";
    } catch (const PictureError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos)
          << c.name << ": " << error.what();
    }
  }
  EXPECT_THROW(ReadPictureHeader(testpic::TempFolder() + "/missing.png"), PictureError);
  EXPECT_THROW(ReadPictureHeader(testpic::TempFolder()), PictureError);
}

TEST(PictureHeader, DateTakenFromJpegExifAndWebpChunks) {
  testpic::TiffLayout layout;
  layout.dateTaken = "2021:01:02 03:04:05";
  const auto tiff = testpic::TiffFile(2, 2, testpic::TiffKind::kRgb8, testpic::Distinct, nullptr, layout);
  // A JPEG's start: an Exif segment holding the TIFF structure.
  std::vector<unsigned char> jpeg = {0xFF, 0xD8, 0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  // The segment's length counts its own two bytes and the six of the Exif mark, hence 8 more than
  // the TIFF. It is stored high byte first in 16 bits, so the TIFF may have at most 65527 bytes.
  const size_t length = tiff.size() + 8;
  jpeg[4] = static_cast<unsigned char>(length >> 8);
  jpeg[5] = static_cast<unsigned char>(length);
  jpeg.insert(jpeg.end(), tiff.begin(), tiff.end());
  // A start-of-scan marker ends the headers; no pixels follow, and the date must be found without
  // them.
  jpeg.insert(jpeg.end(), {0xFF, 0xDA, 0, 2});
  EXPECT_EQ(DateTaken(PictureKind::kJpeg, jpeg.data(), jpeg.size()), "2021:01:02 03:04:05");
  // A WebP's chunks: a header chunk of no interest, then the EXIF chunk.
  std::vector<unsigned char> webp = {'R', 'I', 'F', 'F', 0,   0, 0, 0, 'W', 'E', 'B',
                                     'P', 'V', 'P', '8', 'X', 1, 0, 0, 0,   0,   0,  // odd size, padded
                                     'E', 'X', 'I', 'F'};
  // Unlike the JPEG's length, this one has four bytes, lowest first, and counts the TIFF alone,
  // which follows without an Exif mark.
  const uint32_t exif = static_cast<uint32_t>(tiff.size());
  for (int shift = 0; shift < 32; shift += 8) webp.push_back(static_cast<unsigned char>(exif >> shift));
  webp.insert(webp.end(), tiff.begin(), tiff.end());
  EXPECT_EQ(DateTaken(PictureKind::kWebp, webp.data(), webp.size()), "2021:01:02 03:04:05");
  // Cut anywhere inside the date, or zero, it is no date.
  for (size_t cut = 0; cut < tiff.size(); cut += 7) {
    const std::string date = DateTaken(PictureKind::kTiff, tiff.data(), cut);
    // Both answers are allowed because a cut may fall before or after the date's bytes; a
    // shortened date such as "2021:01" is not.
    EXPECT_TRUE(date.empty() || date == "2021:01:02 03:04:05") << cut;
  }
  layout.dateTaken = "0000:00:00 00:00:00";
  const auto unset = testpic::TiffFile(2, 2, testpic::TiffKind::kRgb8, testpic::Distinct, nullptr, layout);
  EXPECT_EQ(DateTaken(PictureKind::kTiff, unset.data(), unset.size()), "");
}

}  // namespace
}  // namespace dravik::show
