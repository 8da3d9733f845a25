// JPEG, PNG, WebP, HEIC and AVIF pictures made with their libraries, through
// the program.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures.h"
#include "program.h"
#include "support/encoded_pictures.h"

namespace e2e {
namespace {

const testpic::Rgb kRed{255, 0, 0};
const testpic::Rgb kBlue{0, 0, 255};
const testpic::Rgb kBackground{0x10, 0x20, 0x30};

Stream OneFrame(const std::string& picture) {
  const std::string out = TempPath("encoded.y4m");
  const Finished finished =
      RunProgram({"--pal", "-d", "0.04", "--background", "#102030", "-o", out, picture});
  EXPECT_EQ(finished.status, 0) << finished.errors;
  return FramedFile(out);
}

TEST(EncodedE2E, ExifRotatedJpegComesOutUpright) {
  // Upright 64 x 32, red left and blue right; stored turned a quarter
  // anticlockwise (32 x 64) with orientation 6 to turn it back.
  auto upright = [](int x, int) { return x < 32 ? kRed : kBlue; };
  auto stored = [&](int x, int y) { return upright(63 - y, x); };
  const Stream stream = OneFrame(Saved("turned.jpg", testpic::JpegFile(32, 64, stored, 6)));
  ASSERT_EQ(stream.Frames(), 1u);
  // Letterboxed to 720 x 360: stored sideways it would be pillarboxed.
  EXPECT_TRUE(Near(stream.At(0, 100, 288), YcbcrOf(kRed), 8));
  EXPECT_TRUE(Near(stream.At(0, 620, 288), YcbcrOf(kBlue), 8));
  EXPECT_TRUE(Near(stream.At(0, 360, 60), YcbcrOf(kBackground)));
}

TEST(EncodedE2E, TransparentPngShowsTheBackground) {
  // 64 x 64, opaque red in the middle square, transparent around it.
  auto inside = [](int x, int y) { return x >= 16 && x < 48 && y >= 16 && y < 48; };
  const auto png = testpic::PngFile(
      64, 64, testpic::PngKind::kRgba8, [](int, int) { return kRed; },
      [&](int x, int y) -> unsigned char { return inside(x, y) ? 255 : 0; });
  const Stream stream = OneFrame(Saved("badge.png", png));
  ASSERT_EQ(stream.Frames(), 1u);
  // Letterboxed to 576 x 576 from x 72: the red square spans 216..503.
  EXPECT_TRUE(Near(stream.At(0, 360, 288), YcbcrOf(kRed)));
  EXPECT_TRUE(Near(stream.At(0, 100, 288), YcbcrOf(kBackground)));  // transparent part
  EXPECT_TRUE(Near(stream.At(0, 360, 30), YcbcrOf(kBackground)));
  EXPECT_TRUE(Near(stream.At(0, 20, 288), YcbcrOf(kBackground)));  // the bar
}

TEST(EncodedE2E, AFolderOfPhoneAndWebPicturesMakesAMovingCrossfadedShow) {
  const std::string folder = TempPath("phone");
  std::filesystem::create_directories(std::filesystem::u8path(folder));
  auto half = [](int x, int) { return x < 32 ? kRed : kBlue; };
  Saved("phone/IMG_0002.HEIC", testpic::HeifFile(64, 32, testpic::HeifCodec::kHevc, half));
  Saved("phone/IMG_0010.jpg", testpic::JpegFile(64, 32, half));
  Saved("phone/IMG_0003.avif", testpic::HeifFile(64, 32, testpic::HeifCodec::kAv1, half));
  Saved("phone/IMG_0004.webp", testpic::WebpFile(64, 32, half, false));
  const std::string out = TempPath("phone.y4m");
  const Finished finished = RunProgram({"--pal", "--size", "64x32", "-d", "0.2", "--crossfade", "0.08",
                                        "--motion", "auto", "-q", "-o", out, folder});
  ASSERT_EQ(finished.status, 0) << finished.errors;
  const Stream stream = FramedFile(out);
  ASSERT_EQ(stream.Frames(), 20u);  // four pictures of 5 frames
  // Each picture's first frame, with motion, still shows red at the left.
  for (size_t frame : {0u, 6u, 11u, 16u})
    EXPECT_TRUE(Near(stream.At(frame, 4, 16), YcbcrOf(kRed), 24)) << frame;
}

}  // namespace
}  // namespace e2e
