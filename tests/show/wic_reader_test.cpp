// Pictures through the Windows Imaging Component: reduced decoding for a
// small fit, truncated files named as such, TIFF kinds, WebP and HEIC as far
// as the system has their codecs.
#include <gtest/gtest.h>

#include "show/picture/load_picture.h"
#include "support/test_pictures.h"

namespace dravik::show {
namespace {

const std::string kHarbour = DRAVIK_SAMPLES_DIR "/harbour.jpg";  // 640 x 360

// The decoder may halve the picture up to three times as long as both sides still cover the need.
// For 300 x 100 half size is 320 x 180, and a quarter would be only 160 wide. For 20 x 20 it stops
// at an eighth, 80 x 45, although a further halving would still cover the need.
TEST(WicReader, AJpegFarLargerThanTheFitIsDecodedReduced) {
  const struct {
    Size need;
    Size decoded;
  } cases[] = {
      {{640, 360}, {640, 360}},
      {{300, 100}, {320, 180}},
      {{150, 90}, {160, 90}},
      {{20, 20}, {80, 45}},
  };
  for (const auto& c : cases) {
    LoadRequest request;
    // The callback tells the loader what size is needed. It captures c by reference, which is fine
    // because the request is used up within the same round of the loop.
    request.wanted = [&](Size) { return c.need; };
    const Picture picture = LoadPicture(kHarbour, request);
    EXPECT_EQ(picture.width, c.decoded.width) << c.need.width;
    EXPECT_EQ(picture.height, c.decoded.height) << c.need.width;
  }
  // The harbour's sky is blue at any scale.
  LoadRequest request;
  request.wanted = [](Size) { return Size{80, 45}; };
  const Picture small = LoadPicture(kHarbour, request);
  // Rows are stored bottom up without padding, three bytes a pixel, so height - 2 is the second
  // row from the top. At 80 x 45 that is row 43, and column 40 is the middle.
  const unsigned char* top = &small.bgr[(small.height - 2) * small.width * 3 + 40 * 3];
  // The bytes run blue, green, red, so this compares blue with red.
  EXPECT_GT(top[0], top[2]);
}

TEST(WicReader, ATruncatedFileIsCalledTruncated) {
  const auto jpeg = testpic::ReadFile(kHarbour);
  const std::string cut = testpic::TempFolder() + "/cut.jpg";
  // The first half keeps the start of the file, so it is still recognised as a JPEG and the error
  // can name the kind.
  testpic::WriteFile(cut, std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2));
  try {
    LoadPicture(cut, {});
    // Reached only if the load did not throw. ADD_FAILURE records the failure without leaving the
    // test.
    ADD_FAILURE() << "accepted";
  } catch (const PictureError& error) {
    EXPECT_STREQ(error.what(), "truncated JPEG: the file ends before the picture does");
  }
}

testpic::Rgb Pixel(const Picture& picture, int x, int y) {  // y from the top
  // Turns the bottom-up, blue-first storage into top-down red, green, blue. In a 5 x 3 picture the
  // pixel (0, 0) starts at byte 2 * 5 * 3 = 30. The cast makes the index size_t before the
  // multiplication, so a large picture does not overflow int.
  const unsigned char* p =
      &picture.bgr[(static_cast<size_t>(picture.height - 1 - y) * picture.width + x) * 3];
  return {p[2], p[1], p[0]};
}

// Returns the path so that a test can write a file and load it in one expression.
std::string Saved(const std::string& name, const std::vector<unsigned char>& bytes) {
  const std::string path = testpic::TempFolder() + "/" + name;
  testpic::WriteFile(path, bytes);
  return path;
}

// Pixels are compared for equality, so 16-bit samples must come back to exactly the 8-bit values
// and palette entries must be resolved. Grey files are expected to repeat the green sample in all
// three channels.
TEST(WicReader, TiffKindsComeOutExactUprightFromTheirFirstPage) {
  using testpic::TiffKind;
  for (TiffKind kind : {TiffKind::kRgb8, TiffKind::kRgb16, TiffKind::kGrey8, TiffKind::kPalette8}) {
    SCOPED_TRACE(static_cast<int>(kind));
    testpic::TiffLayout layout;
    layout.pages = 2;
    const Picture picture =
        LoadPicture(Saved("kind.tif", testpic::TiffFile(5, 3, kind, testpic::Distinct, nullptr, layout)), {});
    ASSERT_EQ(picture.width, 5);
    ASSERT_EQ(picture.height, 3);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) {
        const testpic::Rgb d = testpic::Distinct(x, y);
        EXPECT_EQ(Pixel(picture, x, y), (kind == TiffKind::kGrey8 ? testpic::Rgb{d.g, d.g, d.g} : d))
            << x << "," << y;
      }
    }
  }
  // Unassociated alpha: opacity 0 in the first column, whole elsewhere.
  LoadRequest onBlue;
  // The lowest byte of the background is red: 0x302010 reads as red 0x10, green 0x20, blue 0x30,
  // which the fully transparent column must show.
  onBlue.background = 0x302010;
  const Picture clear = LoadPicture(
      Saved("alpha.tif", testpic::TiffFile(3, 2, TiffKind::kRgba8, testpic::Distinct,
                                           [](int x, int) -> unsigned char { return x == 0 ? 0 : 255; })),
      onBlue);
  EXPECT_EQ(Pixel(clear, 0, 1), (testpic::Rgb{0x10, 0x20, 0x30}));
  EXPECT_EQ(Pixel(clear, 2, 1), testpic::Distinct(2, 1));
  // Undoes the turn in advance: the stored pixel (0, 0) belongs at (3, 0), the top right corner of
  // the upright 4 x 3 picture.
  auto sideways = [](int x, int y) { return testpic::Distinct(3 - y, x); };  // orientation 6, 3 x 4 stored
  testpic::TiffLayout layout;
  layout.orientation = 6;
  const Picture turned = LoadPicture(
      Saved("turned.tif", testpic::TiffFile(3, 4, TiffKind::kRgb8, sideways, nullptr, layout)), {});
  ASSERT_EQ(turned.width, 4);
  // Opposite corners are checked, because a turn the wrong way would give the right width but swap
  // them.
  EXPECT_EQ(Pixel(turned, 3, 2), testpic::Distinct(3, 2));
  EXPECT_EQ(Pixel(turned, 0, 0), testpic::Distinct(0, 0));
}

TEST(WicReader, WebpWhereTheSystemHasTheCodec) {
  // A lossless 4 x 3 WebP of testpic::Distinct.
  const std::vector<unsigned char> webp = {
      0x52, 0x49, 0x46, 0x46, 0x48, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50, 0x56, 0x50, 0x38, 0x4C,
      0x3C, 0x00, 0x00, 0x00, 0x2F, 0x03, 0x80, 0x00, 0x00, 0x5F, 0x20, 0x16, 0x4C, 0xF1, 0xBE, 0x88,
      0x22, 0xCC, 0x36, 0xBA, 0xFF, 0x71, 0xD4, 0x1F, 0x68, 0x32, 0x0A, 0xDA, 0xB6, 0x61, 0x76, 0x20,
      0x98, 0x3F, 0xC4, 0x70, 0x98, 0xFF, 0xE8, 0x1F, 0x00, 0x1E, 0x8A, 0xA2, 0x3C, 0x00, 0x00, 0x04,
      0x01, 0x24, 0x0A, 0xB1, 0xE4, 0x30, 0xCB, 0x4A, 0xB3, 0x4C, 0x1A, 0xD1, 0xFF, 0xC0, 0x66, 0x07};
  // Both outcomes pass: exact pixels, since the file is lossless, or the one message for a missing
  // decoder. Any other error text fails.
  try {
    const Picture picture = LoadPicture(Saved("small.webp", webp), {});
    ASSERT_EQ(picture.width, 4);
    ASSERT_EQ(picture.height, 3);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(picture, x, y), testpic::Distinct(x, y)) << x << "," << y;
    }
  } catch (const PictureError& error) {
    EXPECT_STREQ(error.what(), "this system has no decoder for this kind of WebP");
  }
}

TEST(WicReader, HeicWithoutTheSystemsCodecSaysWhatToInstall) {
  // A file type box of the HEVC kind and nothing else.
  const std::vector<unsigned char> heic = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c',
                                           0, 0, 0, 0,  'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'};
  // The file holds no picture, so a load that succeeds is itself the failure.
  try {
    LoadPicture(Saved("photo.heic", heic), {});
    ADD_FAILURE() << "accepted";
  } catch (const PictureError& error) {
    const std::string text = error.what();
    // With the extensions installed the file is merely corrupt.
    EXPECT_TRUE(text.find("HEVC Video Extensions") != std::string::npos ||
                text.find("corrupt HEIC") != std::string::npos)
        << text;
  }
}

}  // namespace
}  // namespace dravik::show
