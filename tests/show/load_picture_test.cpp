#include "show/picture/load_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/encoded_pictures.h"
#include "support/test_pictures.h"

namespace dravik::show {
namespace {

using testpic::Rgb;

std::string Saved(const std::string& name, const std::vector<unsigned char>& bytes) {
  const std::string path = testpic::TempFolder() + "/" + name;
  testpic::WriteFile(path, bytes);
  return path;
}

Rgb Pixel(const Picture& picture, int x, int y) {  // y from the top
  const unsigned char* p =
      &picture.bgr[(static_cast<size_t>(picture.height - 1 - y) * picture.width + x) * 3];
  return {p[2], p[1], p[0]};
}

bool Near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

std::string ErrorOf(const std::string& path, const LoadRequest& request = {}) {
  try {
    LoadPicture(path, request);
  } catch (const PictureError& error) {
    return error.what();
  }
  return "no error";
}

Rgb Quadrants(int x, int y) {  // 64 x 32: red left half, blue right half, green bottom-left corner
  if (x < 16 && y >= 24) return {0, 255, 0};
  return x < 32 ? Rgb{255, 0, 0} : Rgb{0, 0, 255};
}

TEST(LoadPicture, PngKindsComeOutExactWithAlphaOnTheBackground) {
  auto alpha = [](int x, int) -> unsigned char { return x == 0 ? 0 : x == 1 ? 128 : 255; };
  LoadRequest request;
  request.background = 0x302010;  // #102030
  for (auto kind : {testpic::PngKind::kRgba8, testpic::PngKind::kRgb16, testpic::PngKind::kPalette8}) {
    const Picture picture =
        LoadPicture(Saved("kind.png", testpic::PngFile(4, 3, kind, testpic::Distinct, alpha)), request);
    ASSERT_EQ(picture.width, 4);
    ASSERT_EQ(picture.height, 3);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 4; ++x) {
        const Rgb want = testpic::Distinct(x, y);
        const Rgb got = Pixel(picture, x, y);
        if (kind != testpic::PngKind::kRgba8 || x >= 2) {
          EXPECT_EQ(got, want) << x << "," << y;
        } else if (x == 0) {
          EXPECT_EQ(got, (Rgb{0x10, 0x20, 0x30}));
        } else {
          EXPECT_TRUE(Near(got,
                           Rgb{static_cast<unsigned char>((want.r + 0x10) / 2),
                               static_cast<unsigned char>((want.g + 0x20) / 2),
                               static_cast<unsigned char>((want.b + 0x30) / 2)},
                           40));
        }
      }
    }
  }
  const Picture grey = LoadPicture(
      Saved("grey.png", testpic::PngFile(2, 2, testpic::PngKind::kGrey8, testpic::Distinct)), request);
  EXPECT_EQ(Pixel(grey, 1, 1),
            (Rgb{testpic::Distinct(1, 1).g, testpic::Distinct(1, 1).g, testpic::Distinct(1, 1).g}));
}

TEST(LoadPicture, ExifRotatedJpegComesOutUpright) {
  // Stored sideways: the upright picture turned a quarter anticlockwise.
  auto sideways = [](int x, int y) { return Quadrants(63 - y, x); };  // 32 x 64 stored
  const Picture picture = LoadPicture(Saved("turned.jpg", testpic::JpegFile(32, 64, sideways, 6)), {});
  ASSERT_EQ(picture.width, 64);
  ASSERT_EQ(picture.height, 32);
  EXPECT_TRUE(Near(Pixel(picture, 8, 4), {255, 0, 0}, 40));
  EXPECT_TRUE(Near(Pixel(picture, 56, 16), {0, 0, 255}, 40));
  EXPECT_TRUE(Near(Pixel(picture, 4, 28), {0, 255, 0}, 40));
}

TEST(LoadPicture, CmykJpegInAdobesInvertedFormComesOutInItsColours) {
  for (int black : {0, 128}) {
    SCOPED_TRACE(black);
    const Picture picture =
        LoadPicture(Saved("cmyk.jpg", testpic::CmykJpegFile(64, 64, Quadrants, black)), {});
    ASSERT_EQ(picture.width, 64);
    const auto dark = [black](unsigned char v) {
      return static_cast<unsigned char>(v * (255 - black) / 255);
    };
    EXPECT_TRUE(Near(Pixel(picture, 8, 8), {dark(255), 0, 0}, 12));
    EXPECT_TRUE(Near(Pixel(picture, 56, 56), {0, 0, dark(255)}, 12));
    EXPECT_TRUE(Near(Pixel(picture, 8, 56), {0, dark(255), 0}, 12));
  }
}

TEST(LoadPicture, LargeJpegDecodesAtTheSmallestScaleTheFitNeeds) {
  const std::string path = Saved("large.jpg", testpic::JpegFile(1600, 1200, Quadrants, 6));
  Size asked{};
  LoadRequest request;
  request.wanted = [&](Size upright) {
    asked = upright;
    return Size{upright.width / 5, upright.height / 5};  // 240 x 320
  };
  const Picture picture = LoadPicture(path, request);
  EXPECT_EQ(asked, (Size{1200, 1600}));  // upright size, sides swapped
  EXPECT_EQ(picture.width, 300);         // 1/4 scale: 300 x 400 still holds 240 x 320
  EXPECT_EQ(picture.height, 400);
}

TEST(LoadPicture, BrokenFilesNameTheReason) {
  const auto jpeg = testpic::JpegFile(64, 64, testpic::Distinct);
  const auto png = testpic::PngFile(64, 64, testpic::PngKind::kRgb16, testpic::Distinct);
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"cut.jpg", std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2), "truncated JPEG"},
      {"header.jpg", std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + 40), "truncated JPEG"},
      {"cut.png", std::vector<unsigned char>(png.begin(), png.begin() + png.size() / 2), "truncated PNG"},
      {"huge.png", testpic::PngHeaderOnly(100000, 100000), "1 GiB"},
      {"text.png", {'h', 'e', 'l', 'l', 'o'}, "not a BMP, JPEG or PNG"},
      {"empty.bmp", {}, "not a BMP, JPEG or PNG"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(ErrorOf(Saved(c.name, c.bytes)).find(c.reason), std::string::npos)
        << c.name << ": " << ErrorOf(Saved(c.name, c.bytes));
  }
  EXPECT_NE(ErrorOf(testpic::TempFolder() + "/missing.jpg").find("No such file"), std::string::npos);
  EXPECT_NE(ErrorOf(testpic::TempFolder()).find("directory"), std::string::npos);
}

TEST(LoadPicture, ASizeTheFileCannotHoldIsRefusedBeforeAnyRoomIsMade) {
  // 74 bytes announcing 18918 x 18918 RGBA; a baseline JPEG of 18000 x 18000
  // with an empty scan.
  std::vector<unsigned char> jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x46, 0x50, 0x46,
                                     0x50, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xDA, 0x00, 0x08, 0x01,
                                     0x01, 0x00, 0x00, 0x3F, 0x00, 0x00, 0xFF, 0xD9};
  const struct {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* reason;
  } cases[] = {
      {"claims.png", testpic::PngHeaderOnly(18918, 18918, 6), "PNG announces 18918 x 18918 pixels"},
      {"claims.jpg", jpeg, "JPEG announces 18000 x 18000 pixels"},
  };
  for (const auto& c : cases) {
    int roomAsked = 0;
    LoadRequest request;
    request.makeRoom = [&](uint64_t bytes) { roomAsked += bytes > 1000 ? 1 : 0; };
    const std::string error = ErrorOf(Saved(c.name, c.bytes), request);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_NE(error.find("truncated or corrupt"), std::string::npos) << error;
    EXPECT_EQ(roomAsked, 0) << c.name;
  }
}

TEST(LoadPicture, FilesAsSmallAsTheirCodingAllowsAreRead) {
  // Long runs of one byte: the deflate and Huffman bounds are met closely.
  const struct {
    const char* name;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"flat.png", testpic::PngFile(4096, 1024, testpic::PngKind::kGrey8,
                                    [](int, int) {
                                      return Rgb{0, 0, 0};
                                    })},
      {"flat.jpg", testpic::FlatGreyJpegFile(2048, 2048, false)},
      {"flat-progressive.jpg", testpic::FlatGreyJpegFile(2048, 2048, true)},
  };
  for (const auto& c : cases) {
    const Picture picture = LoadPicture(Saved(c.name, c.bytes), {});
    EXPECT_EQ(picture.height, c.bytes == cases[0].bytes ? 1024 : 2048) << c.name << " of " << c.bytes.size();
  }
}

}  // namespace
}  // namespace dravik::show
