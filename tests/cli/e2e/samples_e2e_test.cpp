// The sample JPEG and PNG pictures through the Windows Imaging Component.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "program.h"

namespace e2e {
namespace {

const std::string kSamples = DRAVIK_SAMPLES_DIR;

Stream OneFrame(const std::string& picture) {
  const std::string out = TempPath("sample.y4m");
  const Finished finished =
      RunProgram({"--pal", "-d", "0.04", "--background", "#102030", "-o", out, picture});
  EXPECT_EQ(finished.status, 0) << finished.errors;
  return FramedFile(out);
}

TEST(SamplesE2E, ExifRotatedJpegComesOutUpright) {
  // lighthouse.jpg is stored 320 x 240 and shown 240 x 320: upright it is
  // pillarboxed to 432 x 576, from x 144 to 575.
  const Stream stream = OneFrame(kSamples + "/lighthouse.jpg");
  ASSERT_EQ(stream.Frames(), 1u);
  EXPECT_TRUE(Near(stream.At(0, 60, 288), YcbcrOf(testpic::Rgb{0x10, 0x20, 0x30})));
  EXPECT_TRUE(Near(stream.At(0, 660, 288), YcbcrOf(testpic::Rgb{0x10, 0x20, 0x30})));
  EXPECT_TRUE(Near(stream.At(0, 160, 20), YcbcrOf(testpic::Rgb{126, 174, 230}), 10));  // sky at the top
  EXPECT_TRUE(Near(stream.At(0, 160, 560), YcbcrOf(testpic::Rgb{60, 120, 50}), 10));   // hill at the bottom
}

TEST(SamplesE2E, TransparentPngShowsTheBackground) {
  // badge.png: 200 x 200 letterboxed to 576 x 576 from x 72; transparent corners.
  const Stream stream = OneFrame(kSamples + "/badge.png");
  ASSERT_EQ(stream.Frames(), 1u);
  EXPECT_TRUE(Near(stream.At(0, 80, 8), YcbcrOf(testpic::Rgb{0x10, 0x20, 0x30})));
  EXPECT_TRUE(Near(stream.At(0, 360, 288), YcbcrOf(testpic::Rgb{250, 250, 250})));
  EXPECT_TRUE(Near(stream.At(0, 360, 40), YcbcrOf(testpic::Rgb{200, 30, 60}), 4));
}

}  // namespace
}  // namespace e2e
