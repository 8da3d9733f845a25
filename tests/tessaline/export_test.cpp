// The six operations through the shared library's exported functions.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tessaline/tessaline.h"

namespace {

// Calls the exported functions one after another on a 4 x 2 picture small enough to work out by
// hand. The steps share the buffers a and b, so their order matters: the mirrored copy is what the
// swap works on.
TEST(Exports, TheSixOperationsAreReachable) {
  constexpr int kW = 4, kH = 2, kStep = 3 * kW;
  const TessalineSize roi = {kW, kH};
  std::vector<uint8_t> a(kStep * kH), b(kStep * kH);

  const uint8_t white[3] = {255, 255, 255};
  ASSERT_EQ(velmora_ippiSet_8u_C3R(white, a.data(), kStep, roi), TESSALINE_OK);
  a[0] = 10;  // byte 0 of the top-left pixel
  ASSERT_EQ(velmora_ippiCopy_8u_C3R(a.data(), kStep, b.data(), kStep, roi), TESSALINE_OK);
  EXPECT_EQ(b, a);

  ASSERT_EQ(velmora_ippiMirror_8u_C3R(a.data(), kStep, b.data(), kStep, roi, TESSALINE_AXIS_HORIZONTAL),
            TESSALINE_OK);
  EXPECT_EQ(b[kStep], 10);  // now the bottom-left pixel

  const int order[3] = {2, 1, 0};
  // Byte c takes the old byte order[c], so the 10 moves from byte 0 of its pixel to byte 2.
  ASSERT_EQ(velmora_ippiSwapChannels_8u_C3IR(b.data(), kStep, roi, order), TESSALINE_OK);
  EXPECT_EQ(b[kStep], 255);
  EXPECT_EQ(b[kStep + 2], 10);

  // Makes the picture plain white again, which the uniform planes and the uniform enlargement
  // below rely on.
  a[0] = 255;
  std::vector<uint8_t> y(kW * kH), cb(kW / 2), cr(kW / 2);
  uint8_t* planes[3] = {y.data(), cb.data(), cr.data()};
  int steps[3] = {kW, kW / 2, kW / 2};
  ASSERT_EQ(velmora_ippiRGBToYCbCr420_8u_C3P3R(a.data(), kStep, planes, steps, roi), TESSALINE_OK);
  // White is 235 in video-range luma, and a colour without tint has both chroma values at 128.
  EXPECT_EQ(y, std::vector<uint8_t>(kW * kH, 235));
  EXPECT_EQ(cb, std::vector<uint8_t>(kW / 2, 128));
  EXPECT_EQ(cr, std::vector<uint8_t>(kW / 2, 128));

  std::vector<uint8_t> big(3 * 2 * kW * 2 * kH);
  ASSERT_EQ(velmora_ippiResize_8u_C3R(a.data(), roi, kStep, TessalineRect{0, 0, kW, kH}, big.data(),
                                      3 * 2 * kW, {2 * kW, 2 * kH}, 2.0, 2.0, TESSALINE_LINEAR),
            TESSALINE_OK);
  EXPECT_EQ(big, std::vector<uint8_t>(big.size(), 255));

  EXPECT_EQ(velmora_ippiSet_8u_C3R(nullptr, a.data(), kStep, roi), TESSALINE_NULL_POINTER);
}

}  // namespace
