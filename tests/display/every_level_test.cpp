// The rows of every CPU level against the reference rows, in every format and
// family, on awkward geometries inside guarded buffers: the same bytes, and
// nothing changed outside the destination rows.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "display_planes.h"
#include "tessaline/cpu.h"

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

void PrintTo(const Geometry& g, std::ostream* out) {
  *out << g.width << " x " << g.height << ", gap " << g.stepExtra
       << (g.guardAfter ? "" : ", ends at the last byte");
}

std::string GeometryName(const testing::TestParamInfo<Geometry>& info) {
  const Geometry& g = info.param;
  return std::to_string(g.width) + "x" + std::to_string(g.height) + "_gap" + std::to_string(g.stepExtra) +
         (g.guardAfter ? "" : "_at_end");
}

void ConvertWith(const Rows& rows, Family family, Format format, const Planes& src, GuardedImage& dst) {
  const Destination out{dst.data(), dst.step()};
  if (family == Family::kDoubled) {
    ConvertDoubled(rows, format, src, out);
  } else {
    ConvertPairs(rows, format, src, out, family == Family::kBottomUp);
  }
}

class DisplayEveryLevel : public testing::TestWithParam<Geometry> {};

TEST_P(DisplayEveryLevel, SameBytesAsTheReferenceRows) {
  const Geometry& g = GetParam();
  const GuardedFrame frame(g.width, g.height, g.stepExtra, g.guardAfter, 5);
  for (Family family : kFamilies) {
    for (Format format : kFormats) {
      GuardedImage expected = DestinationFor(frame, family, format, g.stepExtra, g.guardAfter, 1);
      ConvertWith(ReferenceRows(), family, format, frame.planes(), expected);
      ASSERT_TRUE(expected.OutsideUnchanged());
      for (tessaline::CpuLevel level : tessaline::LevelsOfThisCpu()) {
        SCOPED_TRACE(std::string(FormatName(format)) + FamilyName(family) + " at " +
                     tessaline::CpuLevelName(level));
        GuardedImage dst = DestinationFor(frame, family, format, g.stepExtra, g.guardAfter, 2);
        ConvertWith(RowsFor(level), family, format, frame.planes(), dst);
        EXPECT_EQ(Difference(dst, expected, BytesPerPixel(format)), "");
        EXPECT_TRUE(dst.OutsideUnchanged());
      }
    }
  }
  EXPECT_TRUE(frame.Unchanged());
}

INSTANTIATE_TEST_SUITE_P(Geometries, DisplayEveryLevel, testing::ValuesIn(kGeometries), GeometryName);

}  // namespace
}  // namespace dravik::display::test
