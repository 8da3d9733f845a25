/*
 * Tests LoadPicture from end to end: the support code encodes a known pattern, Saved writes it to
 * a file, and the decoded pixels are compared with the pattern again. Lossless kinds must match
 * exactly, lossy ones within a tolerance at points well inside flat areas. Other tests check that
 * broken or lying files are refused with a telling reason, and that headers alone give the size
 * and date. Colours go through Pixel, which hides the bottom-first BGR storage, and refusals
 * through ErrorOf, which turns the exception into text.
 */
#include "show/picture/load_picture.h"
#include "show/picture/announced_size.h"
#include "show/picture/picture_header.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/encoded_pictures.h"
#include "support/test_pictures.h"

namespace dravik::show {
namespace {

using testpic::Rgb;

// A second call with the same name is meant to replace the first file, so a test that reuses a
// name has to load the picture before saving the next.
std::string Saved(const std::string& name, const std::vector<unsigned char>& bytes) {
  const std::string path = testpic::TempFolder() + "/" + name;
  testpic::WriteFile(path, bytes);
  return path;
}

Rgb Pixel(const Picture& picture, int x, int y) {  // y from the top
  // Rows are stored bottom first without padding, three bytes a pixel. In a 4 x 3 picture the
  // pixel (1, 0) lies in stored row 2, at byte (2 * 4 + 1) * 3 = 27.
  const unsigned char* p =
      &picture.bgr[(static_cast<size_t>(picture.height - 1 - y) * picture.width + x) * 3];
  return {p[2], p[1], p[0]};
}

// The tolerance holds for each channel by itself, so with 40 all three may be off by 40 at once.
bool Near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// Only a PictureError becomes text; any other exception passes through and fails the test. A file
// that loads gives "no error", which contains none of the expected reasons, so the searches in it
// fail as they should.
std::string ErrorOf(const std::string& path, const LoadRequest& request = {}) {
  try {
    LoadPicture(path, request);
  } catch (const PictureError& error) {
    return error.what();
  }
  return "no error";
}

Rgb Quadrants(int x, int y) {  // 64 x 32: red left half, blue right half, green bottom-left corner
  // The green corner lies inside the red half, so it has to be tested first.
  if (x < 16 && y >= 24) return {0, 255, 0};
  return x < 32 ? Rgb{255, 0, 0} : Rgb{0, 0, 255};
}

TEST(LoadPicture, PngKindsComeOutExactWithAlphaOnTheBackground) {
  auto alpha = [](int x, int) -> unsigned char { return x == 0 ? 0 : x == 1 ? 128 : 255; };
  LoadRequest request;
  // The background keeps red in its lowest byte, the reverse of the usual #RRGGBB notation.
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
        // Only the RGBA kind is expected to show the alpha: the other two must give the plain
        // pattern in every column, and RGBA does so from column 2 on, where the alpha is 255.
        if (kind != testpic::PngKind::kRgba8 || x >= 2) {
          EXPECT_EQ(got, want) << x << "," << y;
        } else if (x == 0) {
          EXPECT_EQ(got, (Rgb{0x10, 0x20, 0x30}));
        } else {
          // At alpha 128 the pixel is about the mean of pattern and background. The tolerance is
          // wide, so this checks that blending happens, not how it rounds.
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
  // The grey file carries the pattern's green channel, which has to come back in all three
  // colours.
  EXPECT_EQ(Pixel(grey, 1, 1),
            (Rgb{testpic::Distinct(1, 1).g, testpic::Distinct(1, 1).g, testpic::Distinct(1, 1).g}));
}

TEST(LoadPicture, ExifRotatedJpegComesOutUpright) {
  // Stored sideways: the upright picture turned a quarter anticlockwise.
  auto sideways = [](int x, int y) { return Quadrants(63 - y, x); };  // 32 x 64 stored
  // The last argument is the orientation. The upright pixel (X, Y) is stored at x = Y, y = 63 - X,
  // so sideways gives Quadrants(X, Y) there and the checks below can use upright coordinates.
  const Picture picture = LoadPicture(Saved("turned.jpg", testpic::JpegFile(32, 64, sideways, 6)), {});
  ASSERT_EQ(picture.width, 64);
  ASSERT_EQ(picture.height, 32);
  EXPECT_TRUE(Near(Pixel(picture, 8, 4), {255, 0, 0}, 40));
  EXPECT_TRUE(Near(Pixel(picture, 56, 16), {0, 0, 255}, 40));
  // The green corner tells a right turn from a mirrored or opposite one, which the red and blue
  // halves alone would not do fully.
  EXPECT_TRUE(Near(Pixel(picture, 4, 28), {0, 255, 0}, 40));
}

TEST(LoadPicture, CmykJpegInAdobesInvertedFormComesOutInItsColours) {
  // With black 0 the colours keep their full strength; with 128 a channel of 255 drops to 255 *
  // 127 / 255 = 127, which shows that the black plate is applied too.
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
  // The callback gets the size after the turn: 1600 x 1200 with orientation 6 is announced as 1200
  // x 1600. Its answer is a lower bound for the decoder, not the exact size to deliver.
  request.wanted = [&](Size upright) {
    asked = upright;
    return Size{upright.width / 5, upright.height / 5};  // 240 x 320
  };
  const Picture picture = LoadPicture(path, request);
  EXPECT_EQ(asked, (Size{1200, 1600}));  // upright size, sides swapped
  // The next scale down, 1/8, would give 150 x 200, less than was asked for.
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
  // The text file bears a .png name and still gets the message that lists the known kinds, so the
  // contents decide and not the extension.
  const Case cases[] = {
      {"cut.jpg", std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2), "truncated JPEG"},
      {"header.jpg", std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + 40), "truncated JPEG"},
      {"cut.png", std::vector<unsigned char>(png.begin(), png.begin() + png.size() / 2), "truncated PNG"},
      {"huge.png", testpic::PngHeaderOnly(100000, 100000), "1 GiB"},
      {"text.png", {'h', 'e', 'l', 'l', 'o'}, "not a BMP, JPEG, PNG, WebP, TIFF, HEIC or AVIF"},
      {"empty.bmp", {}, "not a BMP, JPEG, PNG"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(ErrorOf(Saved(c.name, c.bytes)).find(c.reason), std::string::npos)
        << c.name << ": " << ErrorOf(Saved(c.name, c.bytes));
  }
  EXPECT_NE(ErrorOf(testpic::TempFolder() + "/missing.jpg").find("No such file"), std::string::npos);
  // The temporary folder itself serves as a path that exists but is no file.
  EXPECT_NE(ErrorOf(testpic::TempFolder()).find("directory"), std::string::npos);
}

// The end of the picture: bytes after it are read past, a scan started
// after it or an end cut away is a truncated file.
TEST(LoadPicture, TheEndMarkerEndsThePicture) {
  const auto jpeg = testpic::JpegFile(64, 64, testpic::Distinct);
  const auto png = testpic::PngFile(64, 64, testpic::PngKind::kRgb16, testpic::Distinct);
  auto with = [](std::vector<unsigned char> bytes, std::vector<unsigned char> tail) {
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
  };
  auto cut = [](const std::vector<unsigned char>& bytes, size_t less) {
    return std::vector<unsigned char>(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(less));
  };
  const struct {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* reason;  // null: read
  } cases[] = {
      {"tail.jpg", with(jpeg, std::vector<unsigned char>(300, 0x00)), nullptr},
      {"markers.jpg", with(jpeg, {0xFF, 0xD9, 0xFF, 0x00, 0xFF}), nullptr},
      {"noend.jpg", cut(jpeg, 2), "truncated JPEG"},
      {"halfend.jpg", cut(jpeg, 1), "truncated JPEG"},
      {"scanafter.jpg", with(jpeg, {0xFF, 0xDA, 0x00, 0x08}), "truncated JPEG"},
      {"tail.png", with(png, {'x', 'y', 'z'}), nullptr},
      {"noend.png", cut(png, 12), "truncated PNG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Saved(c.name, c.bytes);
    if (c.reason == nullptr) {
      // The width is enough here: a tail that upset the reader would throw instead.
      EXPECT_EQ(LoadPicture(path, LoadRequest{}).width, 64);
    } else {
      EXPECT_NE(ErrorOf(path).find(c.reason), std::string::npos) << ErrorOf(path);
    }
  }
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
    // Small requests are let by, since the files themselves are under 100 bytes; a request above
    // 1000 could only be for the pixels. At three bytes a pixel both pictures stay below 1 GiB
    // (18918 x 18918 x 3 = 1,073,672,172), so the limit on huge pictures need not catch them.
    request.makeRoom = [&](uint64_t bytes) { roomAsked += bytes > 1000 ? 1 : 0; };
    const std::string error = ErrorOf(Saved(c.name, c.bytes), request);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_NE(error.find("truncated or corrupt"), std::string::npos) << error;
    EXPECT_EQ(roomAsked, 0) << c.name;
  }
}

// The counterpart of the refusal above: a check of announced size against file length must not
// turn away honest files that compress extremely well.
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
    // The first case is the PNG with 1024 rows; both JPEGs have 2048.
    EXPECT_EQ(picture.height, c.bytes == cases[0].bytes ? 1024 : 2048) << c.name << " of " << c.bytes.size();
  }
}

// Opacity 0 in the first column, half in the second, whole elsewhere.
unsigned char Columns(int x, int) {
  return x == 0 ? 0 : x == 1 ? 128 : 255;
}

// Exact pixels, the first two columns blended onto #102030 as Columns says.
void ExpectBlended(const Picture& picture, int width, int height, int tolerance) {
  // A failed ASSERT leaves only this helper, and the calling test goes on. It keeps the loops
  // below from reading outside a picture of the wrong size.
  ASSERT_EQ(picture.width, width);
  ASSERT_EQ(picture.height, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = testpic::Distinct(x, y);
      // The half column is weighted 128 to 127 and rounded to the nearest: a channel of 255 on
      // 0x10 gives (32640 + 2032 + 127) / 255 = 136. A tolerance of 0 therefore demands the same
      // rounding from the loader.
      const Rgb want = x == 0   ? Rgb{0x10, 0x20, 0x30}
                       : x == 1 ? Rgb{static_cast<unsigned char>((c.r * 128 + 0x10 * 127 + 127) / 255),
                                      static_cast<unsigned char>((c.g * 128 + 0x20 * 127 + 127) / 255),
                                      static_cast<unsigned char>((c.b * 128 + 0x30 * 127 + 127) / 255)}
                                : c;
      EXPECT_TRUE(Near(Pixel(picture, x, y), want, tolerance)) << x << "," << y;
    }
  }
}

TEST(LoadPicture, TiffKindsComeOutExact) {
  using testpic::TiffKind;
  struct Case {
    TiffKind kind;
    bool bigEndian;
  };
  for (const Case c :
       {Case{TiffKind::kRgb8, false}, Case{TiffKind::kRgb8, true}, Case{TiffKind::kRgb16, false},
        Case{TiffKind::kRgb16, true}, Case{TiffKind::kPalette8, false}, Case{TiffKind::kGrey8, false},
        Case{TiffKind::kGrey16, true}}) {
    // Doubling the kind and adding the byte order gives each pair its own number in a failure
    // message.
    SCOPED_TRACE(static_cast<int>(c.kind) * 2 + c.bigEndian);
    testpic::TiffLayout layout;
    layout.bigEndian = c.bigEndian;
    const Picture picture = LoadPicture(
        Saved("kind.tif", testpic::TiffFile(5, 3, c.kind, testpic::Distinct, nullptr, layout)), {});
    ASSERT_EQ(picture.width, 5);
    ASSERT_EQ(picture.height, 3);
    const bool grey = c.kind == TiffKind::kGrey8 || c.kind == TiffKind::kGrey16;
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) {
        const Rgb d = testpic::Distinct(x, y);
        EXPECT_EQ(Pixel(picture, x, y), (grey ? Rgb{d.g, d.g, d.g} : d)) << x << "," << y;
      }
    }
  }
}

TEST(LoadPicture, TiffAlphaBlendsOntoTheBackground) {
  LoadRequest request;
  request.background = 0x302010;
  const Picture picture = LoadPicture(
      Saved("alpha.tif", testpic::TiffFile(4, 3, testpic::TiffKind::kRgba8, testpic::Distinct, Columns)),
      request);
  // One step of tolerance allows for a different rounding in the blend.
  ExpectBlended(picture, 4, 3, 1);
}

// Three pages are written and the first one is expected. Upright pixel (0, 0) is stored at x = 0,
// y = 3, where sideways yields Distinct(0, 0), so the comparison is with the unturned pattern.
TEST(LoadPicture, TiffTakesTheFirstPageUprightByItsOrientationTag) {
  // Stored sideways (orientation 6: turn a quarter clockwise to show).
  auto sideways = [](int x, int y) { return testpic::Distinct(3 - y, x); };  // 3 x 4 stored
  testpic::TiffLayout layout;
  layout.orientation = 6;
  layout.pages = 3;
  const Picture picture = LoadPicture(
      Saved("turned.tif", testpic::TiffFile(3, 4, testpic::TiffKind::kRgb8, sideways, nullptr, layout)), {});
  ASSERT_EQ(picture.width, 4);
  ASSERT_EQ(picture.height, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(picture, x, y), testpic::Distinct(x, y)) << x << "," << y;
  }
}

TEST(LoadPicture, WebpLosslessIsExactLossyNearAnimationItsFirstFrame) {
  LoadRequest request;
  request.background = 0x302010;
  // Lossless with alpha has to match to the last bit, the half-transparent column included.
  ExpectBlended(
      LoadPicture(Saved("alpha.webp", testpic::WebpFile(6, 4, testpic::Distinct, true, Columns)), request), 6,
      4, 0);
  const Picture opaque =
      LoadPicture(Saved("opaque.webp", testpic::WebpFile(6, 4, testpic::Distinct, true)), {});
  EXPECT_EQ(Pixel(opaque, 5, 3), testpic::Distinct(5, 3));
  const Picture lossy = LoadPicture(Saved("lossy.webp", testpic::WebpFile(64, 32, Quadrants, false)), {});
  ASSERT_EQ(lossy.width, 64);
  EXPECT_TRUE(Near(Pixel(lossy, 8, 4), {255, 0, 0}, 24));
  EXPECT_TRUE(Near(Pixel(lossy, 56, 16), {0, 0, 255}, 24));
  EXPECT_TRUE(Near(Pixel(lossy, 4, 28), {0, 255, 0}, 24));
  // Of the three frames the first must come out, blended just like the still picture above.
  ExpectBlended(
      LoadPicture(Saved("moving.webp", testpic::WebpFile(6, 4, testpic::Distinct, true, Columns, 3)),
                  request),
      6, 4, 0);
}

TEST(LoadPicture, HeicAndAvifComeOutInTheirColours) {
  for (auto codec : {testpic::HeifCodec::kHevc, testpic::HeifCodec::kAv1}) {
    SCOPED_TRACE(static_cast<int>(codec));
    // Both codecs are saved under .heic here and under .avif below, so each is also loaded with
    // the other's extension.
    const Picture picture = LoadPicture(Saved("photo.heic", testpic::HeifFile(64, 32, codec, Quadrants)), {});
    ASSERT_EQ(picture.width, 64);
    ASSERT_EQ(picture.height, 32);
    EXPECT_TRUE(Near(Pixel(picture, 8, 4), {255, 0, 0}, 24));
    EXPECT_TRUE(Near(Pixel(picture, 56, 16), {0, 0, 255}, 24));
    EXPECT_TRUE(Near(Pixel(picture, 4, 28), {0, 255, 0}, 24));
    LoadRequest request;
    request.background = 0x302010;
    // The transparent half is exactly the red one: the background must replace red at (8, 4),
    // while blue at (56, 16) stays as it was.
    auto leftClear = [](int x, int) -> unsigned char { return x < 32 ? 0 : 255; };
    const Picture clear =
        LoadPicture(Saved("clear.avif", testpic::HeifFile(64, 32, codec, Quadrants, leftClear)), request);
    EXPECT_TRUE(Near(Pixel(clear, 8, 4), {0x10, 0x20, 0x30}, 12));
    EXPECT_TRUE(Near(Pixel(clear, 56, 16), {0, 0, 255}, 24));
  }
}

TEST(LoadPicture, EncodedKindsAnnounceTheirSize) {
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    // Each case carries the function that reads its kind, and the expected height is later chosen
    // by comparing this pointer: 10 for HEIF files, 9 for WebP.
    std::optional<AnnouncedSize> (*announced)(const unsigned char*, size_t);
  };
  const Case cases[] = {
      {"lossless WebP", testpic::WebpFile(70, 9, testpic::Distinct, true), WebpAnnouncedSize},
      {"lossy WebP", testpic::WebpFile(70, 9, testpic::Distinct, false), WebpAnnouncedSize},
      {"WebP with alpha", testpic::WebpFile(70, 9, testpic::Distinct, false, Columns), WebpAnnouncedSize},
      {"animated WebP", testpic::WebpFile(70, 9, testpic::Distinct, true, nullptr, 2), WebpAnnouncedSize},
      {"HEIC", testpic::HeifFile(70, 10, testpic::HeifCodec::kHevc, testpic::Distinct), HeifAnnouncedSize},
      {"AVIF", testpic::HeifFile(70, 10, testpic::HeifCodec::kAv1, testpic::Distinct), HeifAnnouncedSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto size = c.announced(c.bytes.data(), c.bytes.size());
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 70u);
    EXPECT_EQ(size->height, c.announced == HeifAnnouncedSize ? 10u : 9u);
    // Twenty bytes are too few to hold the size, so the answer must be empty rather than a guess.
    EXPECT_FALSE(c.announced(c.bytes.data(), 20));
  }
}

TEST(LoadPicture, HeifHeaderGivesItsSizeAndTheDateOfItsExifItem) {
  testpic::TiffLayout layout;
  layout.dateTaken = "2023:08:09 10:11:12";
  // The Exif item is a small TIFF of its own; its 1 x 1 size must not be mistaken for the
  // picture's 64 x 48.
  const auto exif = testpic::TiffFile(1, 1, testpic::TiffKind::kGrey8, testpic::Distinct, nullptr, layout);
  const std::string path =
      Saved("dated.heic", testpic::HeifFile(64, 48, testpic::HeifCodec::kHevc, Quadrants, nullptr, exif));
  const PictureHeader header = ReadPictureHeader(path, true);
  EXPECT_EQ(header.kind, PictureKind::kHeic);
  EXPECT_EQ(header.width, 64);
  EXPECT_EQ(header.height, 48);
  EXPECT_EQ(header.dateTaken, "2023:08:09 10:11:12");
  const std::string plain =
      Saved("plain.avif", testpic::HeifFile(64, 48, testpic::HeifCodec::kAv1, Quadrants));
  // Without an Exif item the date is an empty string, not an error.
  EXPECT_EQ(ReadPictureHeader(plain, true).dateTaken, "");
}

TEST(LoadPicture, BrokenNewKindsNameTheReason) {
  const auto tiff = testpic::TiffFile(64, 64, testpic::TiffKind::kRgb8, testpic::Distinct);
  const auto webp = testpic::WebpFile(64, 64, testpic::Distinct, false);
  const auto heic = testpic::HeifFile(64, 64, testpic::HeifCodec::kHevc, testpic::Distinct);
  auto cut = [](const std::vector<unsigned char>& bytes, size_t size) {
    return std::vector<unsigned char>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
  };
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* reason;
  };
  // Eight bytes leave the TIFF its header without any directory, and 16 bytes leave the WebP its
  // RIFF header and the name of the first chunk. The expected text is just the format's name where
  // the decoder's wording may vary.
  const Case cases[] = {
      {"huge.tif", testpic::TiffHeaderOnly(100000, 100000), "1 GiB"},
      {"cut.tif", cut(tiff, tiff.size() - 20), "corrupt TIFF"},
      {"header.tif", cut(tiff, 8), "corrupt TIFF"},
      {"cut.webp", cut(webp, webp.size() / 2), "WebP"},
      {"header.webp", cut(webp, 16), "WebP"},
      {"cut.heic", cut(heic, heic.size() / 2), "HEIC"},
  };
  for (const Case& c : cases) {
    const std::string error = ErrorOf(Saved(c.name, c.bytes));
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
}

}  // namespace
}  // namespace dravik::show
