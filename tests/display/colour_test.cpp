// Colours: the 24-bit output against a float inverse of the forward
// conversion, every other format as the 24-bit one packed, the palette, and
// pictures through the writer and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Dravik.h"
#include "display_planes.h"
#include "support/temp_dir.h"

namespace dravik::display::test {
namespace {

// The primitive library's forward matrix (15-bit fixed point), inverted.
struct Inverse {
  double m[3][3];
  Inverse() {
    const double f[3][3] = {{8414, 16519, 3208}, {-4857, -9535, 14392}, {14392, -12052, -2340}};
    double a[3][3];
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) a[i][j] = f[i][j] / 32768.0;
    }
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
        m[i][j] = (a[r0][c0] * a[r1][c1] - a[r0][c1] * a[r1][c0]) / det;
      }
    }
  }
  // Channel c (0 red, 1 green, 2 blue) of Y, Cb, Cr, clamped to 0..255.
  double Channel(int c, int y, int cb, int cr) const {
    const double value = m[c][0] * (y - 16) + m[c][1] * (cb - 128) + m[c][2] * (cr - 128);
    return value < 0 ? 0 : value > 255 ? 255 : value;
  }
};

// A frame whose chroma planes hold every Cb and Cr pair once (Cb along the
// columns, Cr down the rows), with random luma.
GuardedFrame EveryChromaPair(uint32_t seed) {
  GuardedFrame frame(512, 512, 0, true, seed);
  for (int r = 0; r < 256; ++r) {
    for (int c = 0; c < 256; ++c) {
      frame.u.row(r)[c] = static_cast<uint8_t>(c);
      frame.v.row(r)[c] = static_cast<uint8_t>(r);
    }
  }
  return frame;
}

std::vector<uint8_t> Converted(const GuardedFrame& f, Family family, Format format) {
  const int scale = family == Family::kDoubled ? 2 : 1;
  const int step = BytesPerPixel(format) * scale * f.width;
  std::vector<uint8_t> out(static_cast<size_t>(step) * scale * f.height);
  EXPECT_EQ(f.Convert(family, format, out.data(), step), DRAVIK_DISPLAY_OK);
  return out;
}

TEST(DisplayColour, WithinOneOfTheExactInverse) {
  const Inverse inverse;
  for (uint32_t seed : {1u, 2u, 3u}) {
    const GuardedFrame frame = EveryChromaPair(seed);
    const std::vector<uint8_t> bgr = Converted(frame, Family::kTopDown, Format::kBgr24);
    double worst = 0;
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const uint8_t* p = &bgr[3 * (static_cast<size_t>(y) * frame.width + x)];
        const int luma = frame.y.row(y)[x], cb = frame.u.row(y / 2)[x / 2], cr = frame.v.row(y / 2)[x / 2];
        for (int c = 0; c < 3; ++c) {
          const double error = std::fabs(p[2 - c] - inverse.Channel(c, luma, cb, cr));
          worst = std::max(worst, error);
          ASSERT_LE(error, 1.0) << "channel " << c << " of Y " << luma << " Cb " << cb << " Cr " << cr;
        }
      }
    }
    RecordProperty("worst_error_seed_" + std::to_string(seed), std::to_string(worst));
  }
}

// Each format holds the 24-bit pixel's channels, truncated to its bits.
void ExpectPackedFrom(Format format, const uint8_t* bgr, const uint8_t* p) {
  const int b = bgr[0], g = bgr[1], r = bgr[2];
  switch (format) {
    case Format::kBgra32:
      EXPECT_TRUE(p[0] == b && p[1] == g && p[2] == r && p[3] == 0xFF);
      break;
    case Format::kRgba32:
      EXPECT_TRUE(p[0] == r && p[1] == g && p[2] == b && p[3] == 0xFF);
      break;
    case Format::kRgb565:
      EXPECT_EQ(p[0] | p[1] << 8, (r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
      break;
    case Format::kRgb555:
      EXPECT_EQ(p[0] | p[1] << 8, (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
      break;
    default:
      break;
  }
}

TEST(DisplayColour, EveryFormatIsThe24BitPixelPacked) {
  const GuardedFrame frame = EveryChromaPair(4);
  for (Family family : kFamilies) {
    const std::vector<uint8_t> bgr = Converted(frame, family, Format::kBgr24);
    for (Format format : {Format::kBgra32, Format::kRgba32, Format::kRgb565, Format::kRgb555}) {
      SCOPED_TRACE(std::string(FormatName(format)) + FamilyName(family));
      const std::vector<uint8_t> packed = Converted(frame, family, format);
      const size_t pixels = bgr.size() / 3;
      for (size_t i = 0; i < pixels && !HasFailure(); ++i) {
        ExpectPackedFrom(format, &bgr[3 * i], &packed[BytesPerPixel(format) * i]);
        if (HasFailure()) ADD_FAILURE() << "pixel " << i;
      }
    }
  }
}

// Nominal BT.601 studio range.
void ToYCbCr(int r, int g, int b, double out[3]) {
  out[0] = 16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255;
  out[1] = 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255;
  out[2] = 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255;
}

TEST(DisplayPalette, CubeThenAnEvenGreyRamp) {
  const uint8_t* rgb = DravikDisplayPalette();
  ASSERT_NE(rgb, nullptr);
  for (int i = 0; i < 216; ++i) {
    EXPECT_EQ(rgb[3 * i], 51 * (i / 36));
    EXPECT_EQ(rgb[3 * i + 1], 51 * (i / 6 % 6));
    EXPECT_EQ(rgb[3 * i + 2], 51 * (i % 6));
  }
  // The 40 greys and the cube's 6 together: 255 k / 45 for k = 0..45.
  std::vector<int> ramp;
  for (int i = 0; i < 6; ++i) ramp.push_back(51 * i);
  for (int i = 216; i < 256; ++i) {
    EXPECT_TRUE(rgb[3 * i] == rgb[3 * i + 1] && rgb[3 * i] == rgb[3 * i + 2]) << i;
    ramp.push_back(rgb[3 * i]);
  }
  std::sort(ramp.begin(), ramp.end());
  for (int k = 0; k <= 45; ++k) EXPECT_EQ(ramp[k], std::lround(255.0 * k / 45)) << k;
}

// Each index is an entry whose YCbCr is as near to the pixel's as the
// nearest entry's, up to the table's cells: a pixel is at most
// sqrt(1.5^2 + 3.5^2 + 3.5^2) from its cell's centre, so the chosen entry is
// at most twice that further than the nearest. (The other families pick
// through the same rows; family_test holds them to this one.)
TEST(DisplayPalette, IndicesAreTheNearestEntries) {
  const uint8_t* rgb = DravikDisplayPalette();
  double entries[256][3];
  for (int i = 0; i < 256; ++i) ToYCbCr(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], entries[i]);
  const double slack = 2 * std::sqrt(1.5 * 1.5 + 2 * 3.5 * 3.5) + 1e-9;
  const auto distance = [&](int i, int y, int cb, int cr) {
    const double dy = entries[i][0] - y, du = entries[i][1] - cb, dv = entries[i][2] - cr;
    return std::sqrt(dy * dy + du * du + dv * dv);
  };
  const GuardedFrame frame = EveryChromaPair(6);
  const std::vector<uint8_t> indices = Converted(frame, Family::kTopDown, Format::kPalette8);
  double worstExcess = 0;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const int luma = frame.y.row(y)[x], cb = frame.u.row(y / 2)[x / 2], cr = frame.v.row(y / 2)[x / 2];
      double best = 1e9;
      for (int i = 0; i < 256; ++i) best = std::min(best, distance(i, luma, cb, cr));
      const double chosen = distance(indices[static_cast<size_t>(y) * frame.width + x], luma, cb, cr);
      worstExcess = std::max(worstExcess, chosen - best);
      ASSERT_LE(chosen, best + slack) << "Y " << luma << " Cb " << cb << " Cr " << cr;
    }
  }
  RecordProperty("worst_excess", std::to_string(worstExcess));
}

// A source image (blue, green, red, bottom row first) through ImageToYUV,
// then back through the bottom-up 24-bit converter: the same layout again.
std::vector<uint8_t> RoundTrip(const std::vector<uint8_t>& picture, int width, int height) {
  dravik::test::TempDir dir;
  CDravik writer;
  const std::string path = dir.File("o");
  EXPECT_EQ(writer.InitYUV(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr),
                           width, height, 1, 0u, 0),
            1);
  const size_t luma = static_cast<size_t>(width) * height;
  std::vector<uint8_t> frame(luma + 2 * (luma / 4));
  EXPECT_EQ(writer.ImageToYUV(picture.data(), frame.data()), 1);
  writer.CloseFile();
  std::vector<uint8_t> back(picture.size());
  EXPECT_EQ(DravikI420ToBgr24BottomUp(frame.data(), width, frame.data() + luma, width / 2,
                                      frame.data() + luma + luma / 4, width / 2, width, height, back.data(),
                                      3 * width),
            DRAVIK_DISPLAY_OK);
  return back;
}

int WorstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

TEST(DisplayRoundTrip, SmoothPictureWithinTwo) {
  constexpr int kWidth = 320, kHeight = 240;
  std::vector<uint8_t> picture(3 * kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = &picture[3 * (y * kWidth + x)];
      p[0] = static_cast<uint8_t>(128 + 100 * std::sin(x / 197.0 + y / 233.0));
      p[1] = static_cast<uint8_t>(120 + 90 * std::cos(x / 201.0 - y / 179.0));
      p[2] = static_cast<uint8_t>(130 + 110 * std::sin(y / 171.0 + 1.0) * std::cos(x / 220.0));
    }
  }
  EXPECT_LE(WorstDifference(RoundTrip(picture, kWidth, kHeight), picture), 2);
}

TEST(DisplayRoundTrip, PrimariesWhiteBlackAndGreyWithinTwo) {
  const uint8_t kColours[][3] = {{0, 0, 255},     {0, 255, 0}, {255, 0, 0},
                                 {255, 255, 255}, {0, 0, 0},   {128, 128, 128}};
  for (const auto& c : kColours) {
    std::vector<uint8_t> picture;
    for (int i = 0; i < 16 * 8; ++i) picture.insert(picture.end(), c, c + 3);
    EXPECT_LE(WorstDifference(RoundTrip(picture, 16, 8), picture), 2)
        << int(c[2]) << ", " << int(c[1]) << ", " << int(c[0]);
  }
}

}  // namespace
}  // namespace dravik::display::test
