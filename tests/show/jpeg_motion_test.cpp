// JPEGs of fine periodic detail, decoded at the scale a motion show asks for
// and zoomed slowly: no moving moire bands, by the measure of the rendering's
// own tests (frame-to-frame change against a Lanczos rendering).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "../render/window_reference.h"
#include "show/picture/load_picture.h"
#include "support/encoded_pictures.h"
#include "support/temp_dir.h"
#include "support/test_pictures.h"

namespace dravik::show {
namespace {

TEST(JpegMotion, FinePeriodicDetailZoomedSlowlyShowsNoMovingBands) {
  struct Case {
    double period;  // of the stripes in the file, in its pixels
    Size wanted;    // what the show asks the decoder for
    render::FrameGeometry frame;
  };
  // Decoded whole and at a reduced scale; windows reduced 1.3 to 2.5 times.
  const Case cases[] = {{2.6, {320, 240}, {160, 120, 1.0}},
                        {4.4, {160, 120}, {100, 75, 1.0}},
                        {3.1, {240, 180}, {128, 96, 1.0}}};
  dravik::test::TempDir dir;
  for (const Case& c : cases) {
    const std::string name = "stripes of " + std::to_string(c.period) + " px";
    const std::string path = dir.File("stripes.jpg");
    testpic::WriteFile(path, testpic::JpegFile(320, 240, [&](int x, int y) {
                         const double phase = (x + 0.4 * y) * 2 * 3.14159265358979 / c.period;
                         const auto v =
                             static_cast<unsigned char>(std::lround(127.5 + 110 * std::cos(phase)));
                         return testpic::Rgb{v, v, v};
                       }));
    LoadRequest request;
    request.wanted = [&](Size) { return c.wanted; };
    Picture decoded = LoadPicture(path, request);
    render::test::Image picture(decoded.width, decoded.height);
    picture.bgr.assign(decoded.bgr.begin(), decoded.bgr.end());
    const double worst = render::test::WorstChangeOverLanczos(picture, c.frame, 100, 0.85);
    std::printf("%s, decoded %d x %d: worst change %.3f x Lanczos\n", name.c_str(), picture.width,
                picture.height, worst);
    EXPECT_LE(worst, 1.5) << name;
  }
}

}  // namespace
}  // namespace dravik::show
