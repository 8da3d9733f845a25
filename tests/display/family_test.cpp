// The families against each other and against an exact bilinear reference,
// and the refusals, through the exported converters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "display_planes.h"

extern "C" int DisplayHeaderC89Check(void);

namespace dravik::display::test {
namespace {

TEST(DisplayHeader, ACHostCallsThroughIt) {
  EXPECT_EQ(DisplayHeaderC89Check(), 0);
}

struct Size {
  int width, height;
};

// Doubled widths past 512 span more than one strip of 1024 output columns.
const Size kSizes[] = {{1, 1},  {1, 2},   {2, 1},   {3, 5},   {17, 9}, {33, 4},
                       {64, 7}, {130, 3}, {257, 2}, {301, 5}, {515, 3}};

TEST(DisplayFamilies, BottomUpIsTopDownWithRowsReversed) {
  for (const Size& s : kSizes) {
    const GuardedFrame frame(s.width, s.height, 3, true, 31);
    for (Format format : kFormats) {
      SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height) + " " + FormatName(format));
      GuardedImage down = DestinationFor(frame, Family::kTopDown, format, 5);
      GuardedImage up = DestinationFor(frame, Family::kBottomUp, format, 5);
      ASSERT_EQ(frame.Convert(Family::kTopDown, format, down.data(), down.step()), DRAVIK_DISPLAY_OK);
      ASSERT_EQ(frame.Convert(Family::kBottomUp, format, up.data(), up.step()), DRAVIK_DISPLAY_OK);
      for (int r = 0; r < s.height; ++r) {
        EXPECT_TRUE(std::equal(down.row(r), down.row(r) + down.rowBytes(), up.row(s.height - 1 - r))) << r;
      }
      EXPECT_TRUE(up.OutsideUnchanged());
    }
  }
}

// Sample (x, y) of a plane of count x rows samples at `step`, bilinear at
// position (px, py) with edges clamped, rounded half up.
uint8_t Bilinear(const GuardedImage& plane, int count, int rows, double px, double py) {
  const auto at = [&](int x, int y) {
    x = std::min(std::max(x, 0), count - 1);
    y = std::min(std::max(y, 0), rows - 1);
    return static_cast<double>(plane.row(y)[x]);
  };
  const int x0 = static_cast<int>(std::floor(px)), y0 = static_cast<int>(std::floor(py));
  const double fx = px - x0, fy = py - y0;
  const double value = (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
                       fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
  return static_cast<uint8_t>(std::floor(value + 0.5));
}

// Output pixel X of the doubled frame is centred on luma (X + 1/2) / 2 - 1/2
// and, each chroma sample being centred in its 2 x 2 block, on chroma
// (X + 1/2) / 4 - 1/2.
TEST(DisplayFamilies, DoubledIsExactBilinearInterpolation) {
  for (const Size& s : kSizes) {
    const GuardedFrame frame(s.width, s.height, 2, false, 41);
    const int outWidth = 2 * s.width, outHeight = 2 * s.height;
    const int chromaWidth = (s.width + 1) / 2, chromaHeight = (s.height + 1) / 2;
    for (Format format : kFormats) {
      SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height) + " " + FormatName(format));
      GuardedImage dst = DestinationFor(frame, Family::kDoubled, format, 3, false);
      ASSERT_EQ(frame.Convert(Family::kDoubled, format, dst.data(), dst.step()), DRAVIK_DISPLAY_OK);
      EXPECT_TRUE(dst.OutsideUnchanged());
      std::vector<uint8_t> y(outWidth), u(outWidth), v(outWidth), want(BytesPerPixel(format) * outWidth);
      for (int r = 0; r < outHeight; ++r) {
        for (int x = 0; x < outWidth; ++x) {
          y[x] = Bilinear(frame.y, s.width, s.height, (x + 0.5) / 2 - 0.5, (r + 0.5) / 2 - 0.5);
          u[x] = Bilinear(frame.u, chromaWidth, chromaHeight, (x + 0.5) / 4 - 0.5, (r + 0.5) / 4 - 0.5);
          v[x] = Bilinear(frame.v, chromaWidth, chromaHeight, (x + 0.5) / 4 - 0.5, (r + 0.5) / 4 - 0.5);
        }
        ReferenceRows().full[static_cast<int>(format)](y.data(), u.data(), v.data(), want.data(), outWidth);
        ASSERT_TRUE(std::equal(want.begin(), want.end(), dst.row(r))) << "row " << r;
      }
    }
  }
}

// Every refusal, for every converter: the result, and no byte written.
TEST(DisplayFamilies, RefusalsWriteNothing) {
  const GuardedFrame frame(9, 6, 0, true, 51);
  struct Case {
    const char* what;
    bool nullY, nullCb, nullCr, nullDst;
    int width, height, yStep, cbStep, crStep;
    int dstStepLess;  // subtracted from the packed row's bytes
    int32_t result;
  };
  const Case kCases[] = {
      {"null Y", true, false, false, false, 9, 6, 9, 5, 5, 0, DRAVIK_DISPLAY_NULL_POINTER},
      {"null Cb", false, true, false, false, 9, 6, 9, 5, 5, 0, DRAVIK_DISPLAY_NULL_POINTER},
      {"null Cr", false, false, true, false, 9, 6, 9, 5, 5, 0, DRAVIK_DISPLAY_NULL_POINTER},
      {"null destination", false, false, false, true, 9, 6, 9, 5, 5, 0, DRAVIK_DISPLAY_NULL_POINTER},
      {"zero width", false, false, false, false, 0, 6, 9, 5, 5, 0, DRAVIK_DISPLAY_BAD_SIZE},
      {"negative height", false, false, false, false, 9, -2, 9, 5, 5, 0, DRAVIK_DISPLAY_BAD_SIZE},
      {"Y step short", false, false, false, false, 9, 6, 8, 5, 5, 0, DRAVIK_DISPLAY_BAD_STEP},
      {"Cb step short", false, false, false, false, 9, 6, 9, 4, 5, 0, DRAVIK_DISPLAY_BAD_STEP},
      {"Cr step short", false, false, false, false, 9, 6, 9, 5, 4, 0, DRAVIK_DISPLAY_BAD_STEP},
      {"negative Y step", false, false, false, false, 9, 6, -9, 5, 5, 0, DRAVIK_DISPLAY_BAD_STEP},
      {"destination step short", false, false, false, false, 9, 6, 9, 5, 5, 1, DRAVIK_DISPLAY_BAD_STEP},
      {"row beyond 2^31 bytes", false, false, false, false, 0x40000000, 1, 0x40000000, 0x20000000, 0x20000000,
       0, DRAVIK_DISPLAY_BAD_SIZE},
  };
  for (Family family : kFamilies) {
    for (Format format : kFormats) {
      const int scale = family == Family::kDoubled ? 2 : 1;
      for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.what) + " " + FormatName(format) + FamilyName(family));
        GuardedImage dst = DestinationFor(frame, family, format, 0);
        const int64_t rowBytes = static_cast<int64_t>(BytesPerPixel(format)) * scale * c.width;
        // A row that cannot be had in an int step: the largest step.
        const int32_t step =
            rowBytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(rowBytes) - c.dstStepLess;
        if (c.width > frame.width && rowBytes <= INT32_MAX) continue;  // 2^30 one-byte pixels fit a row
        EXPECT_EQ(ConverterOf(family, format)(c.nullY ? nullptr : frame.y.data(), c.yStep,
                                              c.nullCb ? nullptr : frame.u.data(), c.cbStep,
                                              c.nullCr ? nullptr : frame.v.data(), c.crStep, c.width,
                                              c.height, c.nullDst ? nullptr : dst.data(), step),
                  c.result);
        EXPECT_TRUE(dst.Unchanged());
      }
    }
  }
  EXPECT_TRUE(frame.Unchanged());
}

// Where a pointer is 32 bits, a destination past the address space.
TEST(DisplayFamilies, DestinationBeyondTheAddressSpaceIsRefused) {
  if (PTRDIFF_MAX > INT32_MAX) GTEST_SKIP() << "64-bit addresses";
  const GuardedFrame frame(4, 2, 0, true, 61);
  uint8_t dst[64] = {};
  // 70000 rows of 40000 bytes: 2.8 GB.
  EXPECT_EQ(DravikI420ToBgra32(frame.y.data(), 4, frame.u.data(), 2, frame.v.data(), 2, 4, 70000, dst, 40000),
            DRAVIK_DISPLAY_BAD_SIZE);
  for (uint8_t b : dst) EXPECT_EQ(b, 0);
}

}  // namespace
}  // namespace dravik::display::test
