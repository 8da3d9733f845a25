// The rows of every CPU level against the reference rows, in every format and
// family, on awkward geometries inside guarded buffers: the same bytes, and
// nothing changed outside the destination rows.
#include <gtest/gtest.h>

#include <string>

#include "display_planes.h"
#include "simd/cpu.h"
#include "support/every_level.h"
#include "support/kernel_report.h"

namespace dravik::display::test {
namespace {

struct Geometry {
  int width;
  int height;
  int stepExtra;    // bytes between the end of a row and the start of the next
  bool guardAfter;  // false: each region ends at its buffer's last byte
};

// Widths around the 16- and 32-pixel blocks, odd widths and heights.
const Geometry kGeometries[] = {
    {1, 1, 0, false},  {1, 4, 2, true},   {2, 3, 0, true},   {3, 5, 7, false},   {5, 2, 1, true},
    {14, 3, 0, false}, {15, 3, 0, false}, {16, 4, 13, true}, {17, 5, 0, false},  {18, 2, 3, false},
    {31, 3, 2, true},  {32, 2, 0, false}, {33, 7, 5, false}, {34, 1, 0, false},  {47, 3, 0, true},
    {63, 1, 0, false}, {64, 3, 3, true},  {65, 5, 0, false}, {97, 3, 11, false}, {720, 2, 0, false},
};

std::string Describe(const Geometry& g) {
  return std::to_string(g.width) + " x " + std::to_string(g.height) + ", gap " + std::to_string(g.stepExtra) +
         (g.guardAfter ? "" : ", ends at the last byte");
}

void ConvertWith(const Rows& rows, Family family, Format format, const Planes& src, GuardedImage& dst) {
  const Destination out{dst.data(), dst.step()};
  if (family == Family::kDoubled) {
    ConvertDoubled(rows, format, src, out);
  } else {
    ConvertPairs(rows, format, src, out, family == Family::kBottomUp);
  }
}

// The level is the parameter; each test runs the whole table of geometries.
class DisplayEveryLevel : public dravik::test::EveryLevelTest {};

TEST_P(DisplayEveryLevel, SameBytesAsTheReferenceRows) {
  const simd::CpuLevel level = GetParam();
  const Rows rows = RowsFor(level);
  for (const Geometry& g : kGeometries) {
    const GuardedFrame frame(g.width, g.height, g.stepExtra, g.guardAfter, 5);
    for (Family family : kFamilies) {
      for (Format format : kFormats) {
        const std::string at = dravik::test::Context(
            level, std::string(FormatName(format)) + FamilyName(family) + ", " + Describe(g));
        GuardedImage expected = DestinationFor(frame, family, format, g.stepExtra, g.guardAfter, 1);
        ConvertWith(ReferenceRows(), family, format, frame.planes(), expected);
        ASSERT_TRUE(dravik::test::OutsideUnchanged("reference", expected, at));
        GuardedImage dst = DestinationFor(frame, family, format, g.stepExtra, g.guardAfter, 2);
        ConvertWith(rows, family, format, frame.planes(), dst);
        EXPECT_TRUE(dravik::test::SameRegion("converted", BytesPerPixel(format), expected, dst, at));
        EXPECT_TRUE(dravik::test::OutsideUnchanged("converted", dst, at));
      }
    }
    EXPECT_TRUE(frame.Unchanged()) << Describe(g);
  }
}

// Every cell of the palette's nearest-entry table, 64 luma cells of each of
// the 32 x 32 chroma cells: each 2 x 2 block holds four luma cells of one
// chroma cell, the samples at varied places inside their cells.
TEST_P(DisplayEveryLevel, PaletteOfEveryCell) {
  const simd::CpuLevel level = GetParam();
  GuardedFrame frame(512, 128);
  for (int s = 0; s < 256 * 64; ++s) {
    const int cx = s % 256, cy = s / 256, chroma = s / 16;
    frame.u.row(cy)[cx] = static_cast<uint8_t>((chroma / 32) * 8 + s % 8);
    frame.v.row(cy)[cx] = static_cast<uint8_t>((chroma % 32) * 8 + (s * 5) % 8);
    for (int i = 0; i < 4; ++i)
      frame.y.row(2 * cy + i / 2)[2 * cx + i % 2] =
          static_cast<uint8_t>(4 * (4 * (s % 16) + i) + (s + i) % 4);
  }
  for (Family family : {Family::kTopDown, Family::kBottomUp}) {
    const std::string at = dravik::test::Context(level, std::string("Palette8") + FamilyName(family));
    GuardedImage expected = DestinationFor(frame, family, Format::kPalette8, 0, true, 1);
    ConvertWith(ReferenceRows(), family, Format::kPalette8, frame.planes(), expected);
    GuardedImage dst = DestinationFor(frame, family, Format::kPalette8, 0, true, 2);
    ConvertWith(RowsFor(level), family, Format::kPalette8, frame.planes(), dst);
    EXPECT_TRUE(dravik::test::SameRegion("converted", 1, expected, dst, at));
  }
}

DRAVIK_INSTANTIATE_EVERY_LEVEL(Levels, DisplayEveryLevel);

// The harness cannot tell a level's rows from the ones below it, which give
// the same bytes: SSSE3 takes the 24-bit pairs and the doubled rows but the
// palette's, and AVX2 replaces all of them.
TEST(DisplayDispatch, Ssse3RowsWhereTheyPay) {
  const Rows sse2 = RowsFor(simd::CpuLevel::kSse2);
  const Rows ssse3 = RowsFor(simd::CpuLevel::kSsse3);
  const Rows avx2 = RowsFor(simd::CpuLevel::kAvx2);
  for (Format format : kFormats) {
    const int f = static_cast<int>(format);
    const bool palette = format == Format::kPalette8;
    SCOPED_TRACE(FormatName(format));
    EXPECT_EQ(ssse3.pair[f] != sse2.pair[f], format == Format::kBgr24);
    EXPECT_EQ(ssse3.doubled[f] != sse2.doubled[f], !palette);
    EXPECT_NE(avx2.pair[f], ssse3.pair[f]);
    EXPECT_NE(avx2.doubled[f], ssse3.doubled[f]);
  }
}

}  // namespace
}  // namespace dravik::display::test
