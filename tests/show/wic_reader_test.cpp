// Pictures through the Windows Imaging Component: reduced decoding for a
// small fit, and truncated files named as such.
#include <gtest/gtest.h>

#include "show/picture/load_picture.h"
#include "support/test_pictures.h"

namespace dravik::show {
namespace {

const std::string kHarbour = DRAVIK_SAMPLES_DIR "/harbour.jpg";  // 640 x 360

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
    request.wanted = [&](Size) { return c.need; };
    const Picture picture = LoadPicture(kHarbour, request);
    EXPECT_EQ(picture.width, c.decoded.width) << c.need.width;
    EXPECT_EQ(picture.height, c.decoded.height) << c.need.width;
  }
  // The harbour's sky is blue at any scale.
  LoadRequest request;
  request.wanted = [](Size) { return Size{80, 45}; };
  const Picture small = LoadPicture(kHarbour, request);
  const unsigned char* top = &small.bgr[(small.height - 2) * small.width * 3 + 40 * 3];
  EXPECT_GT(top[0], top[2]);
}

TEST(WicReader, ATruncatedFileIsCalledTruncated) {
  const auto jpeg = testpic::ReadFile(kHarbour);
  const std::string cut = testpic::TempFolder() + "/cut.jpg";
  testpic::WriteFile(cut, std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2));
  try {
    LoadPicture(cut, {});
    ADD_FAILURE() << "accepted";
  } catch (const PictureError& error) {
    EXPECT_STREQ(error.what(), "truncated JPEG: the file ends before the picture does");
  }
}

}  // namespace
}  // namespace dravik::show
