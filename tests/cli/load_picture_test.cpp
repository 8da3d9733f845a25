/*
 * Writes generated PNG, JPEG and broken files to a temporary folder, loads them with load_picture
 * and compares sizes, pixels or error texts. saved hands back the path to load, pixel looks a
 * colour up in the result, and error_of turns a refusal into text that can be searched. JPEG
 * colours and half-covered pixels are compared with a tolerance, the other PNG colours exactly.
 */
#include "picture/load_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/encoded_pictures.h"
#include "support/test_pictures.h"

namespace cli {
namespace {

using testpic::Rgb;

std::string saved(const std::string& name, const std::vector<unsigned char>& bytes) {
  const std::string path = testpic::temp_dir() + "/" + name;
  testpic::write_file(path, bytes);
  return path;
}

Rgb pixel(const Picture& picture, int x, int y) {  // y from the top
  // Rows are stored bottom first without padding, as blue, green, red. In a 4 x 3 picture, (1, 0)
  // starts at ((3 - 1 - 0) * 4 + 1) * 3 = 27.
  const unsigned char* p =
      &picture.bgr[(static_cast<size_t>(picture.height - 1 - y) * picture.width + x) * 3];
  return {p[2], p[1], p[0]};
}

bool near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// Only PictureError is caught, so another exception type escapes and fails the test. A picture
// that loads gives a text that holds none of the reasons looked for.
std::string error_of(const std::string& path, const LoadRequest& request = {}) {
  try {
    load_picture(path, request);
  } catch (const PictureError& error) {
    return error.what();
  }
  return "no error";
}

Rgb quadrants(int x, int y) {  // 64 x 32: red left half, blue right half, green bottom-left corner
  // Tested first, because the green corner also lies in the red half.
  if (x < 16 && y >= 24) return {0, 255, 0};
  return x < 32 ? Rgb{255, 0, 0} : Rgb{0, 0, 255};
}

TEST(LoadPicture, PngKindsComeOutExactWithAlphaOnTheBackground) {
  // Column 0 is transparent, column 1 about half covered and the rest opaque, so one row shows all
  // three cases.
  auto alpha = [](int x, int) -> unsigned char { return x == 0 ? 0 : x == 1 ? 128 : 255; };
  LoadRequest request;
  request.background = 0x302010;  // #102030
  // The kinds share one file name, so each picture has to be loaded before the next is saved.
  for (auto kind : {testpic::PngKind::Rgba8, testpic::PngKind::Rgb16, testpic::PngKind::Palette8}) {
    const Picture picture =
        load_picture(saved("kind.png", testpic::png_file(4, 3, kind, testpic::distinct, alpha)), request);
    ASSERT_EQ(picture.width, 4);
    ASSERT_EQ(picture.height, 3);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 4; ++x) {
        const Rgb want = testpic::distinct(x, y);
        const Rgb got = pixel(picture, x, y);
        // Only the Rgba8 picture is expected to show its alpha; the other two kinds must give the
        // plain colour in column 0 and 1 as well.
        if (kind != testpic::PngKind::Rgba8 || x >= 2) {
          EXPECT_EQ(got, want) << x << "," << y;
        } else if (x == 0) {
          EXPECT_EQ(got, (Rgb{0x10, 0x20, 0x30}));
        } else {
          EXPECT_TRUE(near(got,
                           Rgb{static_cast<unsigned char>((want.r + 0x10) / 2),
                               static_cast<unsigned char>((want.g + 0x20) / 2),
                               static_cast<unsigned char>((want.b + 0x30) / 2)},
                           40));
        }
      }
    }
  }
  const Picture grey = load_picture(
      saved("grey.png", testpic::png_file(2, 2, testpic::PngKind::Grey8, testpic::distinct)), request);
  // A grey pixel comes back with the same value in all three channels, here the green of the
  // source colour.
  EXPECT_EQ(pixel(grey, 1, 1),
            (Rgb{testpic::distinct(1, 1).g, testpic::distinct(1, 1).g, testpic::distinct(1, 1).g}));
}

TEST(LoadPicture, ExifRotatedJpegComesOutUpright) {
  // Stored sideways: the upright picture turned a quarter anticlockwise.
  auto sideways = [](int x, int y) { return quadrants(63 - y, x); };  // 32 x 64 stored
  // Orientation 6 asks for a quarter turn clockwise. Upright (4, 28) is stored at (28, 59), and
  // sideways(28, 59) is quadrants(63 - 59, 28), the green corner.
  const Picture picture = load_picture(saved("turned.jpg", testpic::jpeg_file(32, 64, sideways, 6)), {});
  ASSERT_EQ(picture.width, 64);
  ASSERT_EQ(picture.height, 32);
  EXPECT_TRUE(near(pixel(picture, 8, 4), {255, 0, 0}, 40));
  EXPECT_TRUE(near(pixel(picture, 56, 16), {0, 0, 255}, 40));
  EXPECT_TRUE(near(pixel(picture, 4, 28), {0, 255, 0}, 40));
}

TEST(LoadPicture, LargeJpegDecodesAtTheSmallestScaleTheFitNeeds) {
  const std::string path = saved("large.jpg", testpic::jpeg_file(1600, 1200, quadrants, 6));
  Size asked{};
  LoadRequest request;
  request.wanted = [&](Size upright) {
    asked = upright;
    return Size{upright.width / 5, upright.height / 5};  // 240 x 320
  };
  const Picture picture = load_picture(path, request);
  EXPECT_EQ(asked, (Size{1200, 1600}));  // upright size, sides swapped
  // The next scale down, 1/8, would give 150 x 200, less than was asked for on both sides.
  EXPECT_EQ(picture.width, 300);         // 1/4 scale: 300 x 400 still holds 240 x 320
  EXPECT_EQ(picture.height, 400);
}

TEST(LoadPicture, BrokenFilesNameTheReason) {
  const auto jpeg = testpic::jpeg_file(64, 64, testpic::distinct);
  const auto png = testpic::png_file(64, 64, testpic::PngKind::Rgb16, testpic::distinct);
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* reason;
  };
  // The cut files keep a valid start, so they are recognised and fail later, while text.png shows
  // that the name's ending does not decide the format. huge.png would need 100000 * 100000 * 3
  // bytes, about 30 GB, and is refused on its header.
  const Case cases[] = {
      {"cut.jpg", std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2), "corrupt JPEG"},
      {"header.jpg", std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + 40), "corrupt JPEG"},
      {"cut.png", std::vector<unsigned char>(png.begin(), png.begin() + png.size() / 2), "corrupt PNG"},
      {"huge.png", testpic::png_header_only(100000, 100000), "1 GiB"},
      {"text.png", {'h', 'e', 'l', 'l', 'o'}, "not a BMP, JPEG or PNG"},
      {"empty.bmp", {}, "not a BMP, JPEG or PNG"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(error_of(saved(c.name, c.bytes)).find(c.reason), std::string::npos)
        << c.name << ": " << error_of(saved(c.name, c.bytes));
  }
  EXPECT_NE(error_of(testpic::temp_dir() + "/missing.jpg").find("No such file"), std::string::npos);
  EXPECT_NE(error_of(testpic::temp_dir()).find("directory"), std::string::npos);
}

}  // namespace
}  // namespace cli
