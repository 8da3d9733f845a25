// Resize: the reference rows against exact bilinear interpolation, every CPU
// level byte for byte against the reference, and the refused arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../guarded_planes.h"
#include "operations.h"
#include "support/alloc_fail.h"
#include "support/every_level.h"
#include "support/kernel_report.h"

namespace tessaline {
namespace {

using test::GuardedImage;

// Checks Resize in two stages: the reference kernels must come within 1 of a bilinear value
// computed in doubles, and the kernels of each CPU level must then give the reference's bytes
// exactly. A ResizeCase describes one geometry, from which helpers derive the images, the factors
// and the text of a report. Further tests cover the working storage, by making allocation fail and
// by resizing on several threads at once, and the refusals, by spoiling one argument of a valid
// call at a time.
struct ResizeCase {
  const char* name;
  TessalineSize srcSize;
  // In pixels of the source picture. Sampling is relative to this rectangle and stops at its
  // edges, even where the picture goes on beyond them.
  TessalineRect roi;
  TessalineSize dstSize;
  // Zero is free to mean the default because Resize refuses it as a factor.
  double xFactor;  // 0: dstSize.width / roi.width
  double yFactor;  // 0: dstSize.height / roi.height
  int srcStepExtra;
  int dstStepExtra;
  bool guardAfter;  // false: both regions end at their block's last byte
};

TessalineRect Whole(int w, int h) {
  return TessalineRect{0, 0, w, h};
}

// The factors need not agree with the sizes. In factors_not_sizes, 12 columns at 0.7 run off the
// 10-column source: column 6 samples at 8.79, but column 7 would sample at 10.21 and is held at 9,
// as are the columns after it. Its 12 rows at 2.5 reach no further than 4.1. The names become test
// names, so they must be unique and free of spaces and dashes.
const ResizeCase kCases[] = {
    {"up_by_two", {8, 6}, Whole(8, 6), {16, 12}, 0, 0, 0, 0, true},
    {"down_by_two", {16, 12}, Whole(16, 12), {8, 6}, 0, 0, 0, 0, true},
    {"up_uneven", {7, 5}, Whole(7, 5), {17, 11}, 0, 0, 0, 0, true},
    {"down_uneven", {17, 11}, Whole(17, 11), {5, 3}, 0, 0, 0, 0, true},
    {"one_pixel_source", {1, 1}, Whole(1, 1), {5, 4}, 0, 0, 0, 0, true},
    {"one_column_source", {1, 9}, Whole(1, 9), {6, 4}, 0, 0, 0, 0, true},
    {"one_row_source", {9, 1}, Whole(9, 1), {4, 3}, 0, 0, 0, 0, true},
    {"one_pixel_destination", {9, 7}, Whole(9, 7), {1, 1}, 0, 0, 0, 0, true},
    {"one_column_destination", {9, 7}, Whole(9, 7), {1, 5}, 0, 0, 0, 0, true},
    {"one_row_destination", {9, 7}, Whole(9, 7), {5, 1}, 0, 0, 0, 0, true},
    {"two_pixel_source", {2, 2}, Whole(2, 2), {7, 3}, 0, 0, 0, 0, true},
    {"factors_not_sizes", {10, 10}, Whole(10, 10), {12, 12}, 0.7, 2.5, 0, 0, true},
    {"factors_above_sizes", {10, 8}, Whole(10, 8), {9, 9}, 3.0, 1.75, 0, 0, true},
    {"rectangle_inside", {20, 15}, {3, 2, 9, 7}, {13, 10}, 0, 0, 0, 0, true},
    {"rectangle_at_far_corner", {20, 15}, {11, 8, 9, 7}, {6, 5}, 0, 0, 0, 0, false},
    {"wide_steps", {11, 6}, Whole(11, 6), {23, 9}, 0, 0, 5, 7, true},
    {"ends_at_last_byte", {19, 7}, Whole(19, 7), {41, 5}, 0, 0, 0, 0, false},
    {"same_size", {33, 5}, Whole(33, 5), {33, 5}, 0, 0, 0, 0, false},
    {"up_by_three_long", {64, 4}, Whole(64, 4), {192, 9}, 0, 0, 1, 3, false},
    {"up_slightly_long", {97, 3}, Whole(97, 3), {101, 4}, 0, 0, 0, 0, false},
    {"down_to_0_48_long", {400, 5}, Whole(400, 5), {192, 3}, 0, 0, 2, 0, false},
    {"down_to_0_375_long", {192, 6}, Whole(192, 6), {72, 3}, 0, 0, 0, 2, false},
    {"down_by_ten", {203, 21}, Whole(203, 21), {20, 2}, 0, 0, 0, 0, false},
    {"up_by_thirty", {3, 3}, Whole(3, 3), {100, 7}, 0, 0, 0, 0, false},
    {"short_row_long_output", {5, 2}, Whole(5, 2), {37, 2}, 0, 0, 0, 0, false},
};

// The cast has to come before the division: 5 / 17 in ints is 0, which Resize would refuse.
double XFactor(const ResizeCase& c) {
  return c.xFactor != 0 ? c.xFactor : static_cast<double>(c.dstSize.width) / c.roi.width;
}
// Independent of the x factor, so a case can shrink one way and enlarge the other, such as 0.7 by
// 2.5.
double YFactor(const ResizeCase& c) {
  return c.yFactor != 0 ? c.yFactor : static_cast<double>(c.dstSize.height) / c.roi.height;
}

// Where destination index i samples a source of count samples, unquantised.
double ExactPosition(int i, double factor, int count) {
  // Pixel centres lie at half units. At factor 2, index 0 gives 0.5 / 2 - 0.5 = -0.25 and index 1
  // gives 0.25.
  double at = (i + 0.5) / factor - 0.5;
  // Positions beyond the outer centres are held there, which repeats the edge pixel. With 8
  // samples at factor 2, index 15 gives 7.25 and becomes 7; with one sample every index becomes 0.
  return std::min(std::max(at, 0.0), static_cast<double>(count - 1));
}

// The exact bilinear value of byte c of destination pixel (x, y).
double ExactBilinear(const GuardedImage& src, const ResizeCase& c, int x, int y, int channel) {
  // Counts in the rectangle's width, not the picture's, so a rectangle inside a larger picture
  // must not blend in pixels from around it.
  double sx = ExactPosition(x, XFactor(c), c.roi.width);
  double sy = ExactPosition(y, YFactor(c), c.roi.height);
  int x0 = static_cast<int>(std::floor(sx));
  int y0 = static_cast<int>(std::floor(sy));
  // At the last column x0 + 1 would lie outside the rectangle. The clamped position makes fx 0
  // there, so the repeated pixel carries no weight and merely keeps the read inside.
  int x1 = std::min(x0 + 1, c.roi.width - 1);
  int y1 = std::min(y0 + 1, c.roi.height - 1);
  double fx = sx - x0;
  double fy = sy - y0;
  // Takes coordinates inside the rectangle and adds its corner to reach the picture's own rows and
  // columns.
  auto at = [&](int px, int py) {
    return static_cast<double>(src.row(c.roi.y + py)[3 * (c.roi.x + px) + channel]);
  };
  double top = at(x0, y0) * (1 - fx) + at(x1, y0) * fx;
  double bottom = at(x0, y1) * (1 - fx) + at(x1, y1) * fx;
  // Left unrounded, so the caller's tolerance has to cover the rounding of the resized byte too.
  return top * (1 - fy) + bottom * fy;
}

// The same case and seed give the same picture, so a source can be rebuilt wherever it is needed.
GuardedImage MakeSource(const ResizeCase& c, uint32_t seed) {
  return GuardedImage(3 * c.srcSize.width, c.srcSize.height, 3 * c.srcSize.width + c.srcStepExtra,
                      c.guardAfter, seed);
}

// The seed fills the destination with bytes of its own before the call, which makes pixels the
// resize fails to write stand out.
GuardedImage MakeDestination(const ResizeCase& c, uint32_t seed) {
  return GuardedImage(3 * c.dstSize.width, c.dstSize.height, 3 * c.dstSize.width + c.dstStepExtra,
                      c.guardAfter, seed);
}

// Replaces the source bytes by black and white, the contrast that shows
// weight errors most.
void MakeHighContrast(GuardedImage& src) {
  for (int y = 0; y < src.rows(); ++y) {
    // Bit 6 of the old byte decides, so the pattern still follows the seed. The loop stops at
    // rowBytes and leaves the gaps between rows as they were.
    for (int i = 0; i < src.rowBytes(); ++i) src.row(y)[i] = src.row(y)[i] & 0x40 ? 255 : 0;
  }
}

// The steps come from the images and the factors from the helpers above, so the reference and the
// kernels under test get the same call apart from the destination.
int RunResize(const Kernels& k, const GuardedImage& src, const ResizeCase& c, GuardedImage& dst) {
  return Resize(k, src.data(), c.srcSize, src.step(), c.roi, dst.data(), dst.step(), c.dstSize, XFactor(c),
                YFactor(c), TESSALINE_LINEAR);
}

// A case as a report names it.
std::string Describe(const ResizeCase& c, bool contrast = false) {
  std::ostringstream text;
  // Prints the factors in use rather than the fields, where a 0 would say nothing.
  text << "case " << c.name << ": " << c.roi.width << " x " << c.roi.height << " at " << c.roi.x << ", "
       << c.roi.y << " of " << c.srcSize.width << " x " << c.srcSize.height << " to " << c.dstSize.width
       << " x " << c.dstSize.height << ", factors " << XFactor(c) << ", " << YFactor(c)
       << (contrast ? ", black and white" : "");
  return text.str();
}

void PrintTo(const ResizeCase& c, std::ostream* os) {
  *os << c.name;
}

class ResizeCaseTest : public ::testing::TestWithParam<ResizeCase> {};

// Computes each destination byte again in doubles from the same source and compares. This is where
// the arithmetic itself is judged; the tests of the CPU levels compare with the reference alone
// and rely on this one.
TEST_P(ResizeCaseTest, ReferenceIsWithinOneOfExactBilinear) {
  const ResizeCase& c = GetParam();
  for (bool contrast : {false, true}) {
    GuardedImage src = MakeSource(c, 3);
    if (contrast) MakeHighContrast(src);
    GuardedImage dst = MakeDestination(c, 4);
    ASSERT_EQ(RunResize(ReferenceKernels(), src, c, dst), TESSALINE_OK);
    // The level here is just a label for the report; the kernels that ran are the reference ones.
    EXPECT_TRUE(test::OutsideUnchanged("resized", dst, test::Context(CpuLevel::kC, Describe(c, contrast))));
    for (int y = 0; y < c.dstSize.height; ++y) {
      for (int x = 0; x < c.dstSize.width; ++x) {
        for (int ch = 0; ch < 3; ++ch) {
          double exact = ExactBilinear(src, c, x, y, ch);
          double error = std::fabs(dst.row(y)[3 * x + ch] - exact);
          // Rounding to a whole byte can cost half a unit by itself, and the rest of the allowance
          // is for weights of limited precision. An exact 127.5 accepts 127 and 128. ASSERT ends
          // the case at its first bad byte instead of reporting thousands.
          ASSERT_LE(error, 1.0) << "pixel " << x << ", " << y << " byte " << ch << " exact " << exact
                                << (contrast ? " (black and white)" : "");
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Geometries, ResizeCaseTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The level is the parameter; each test runs its whole table of cases.
class ResizeEveryLevel : public dravik::test::EveryLevelTest {};

TEST_P(ResizeEveryLevel, EveryCaseMatchesTheReference) {
  const CpuLevel level = GetParam();
  for (const ResizeCase& c : kCases) {
    for (bool contrast : {false, true}) {
      GuardedImage src = MakeSource(c, 5);
      if (contrast) MakeHighContrast(src);
      // Saved after the contrast step, which rewrites the picture, and before either resize, so
      // the last check below compares with what the kernels were really given.
      const std::vector<uint8_t> sourceBytes = src.Region();
      GuardedImage expected = MakeDestination(c, 6);
      // A failure here would leave expected holding its fill, and comparing with it would mean
      // nothing, so the test stops.
      ASSERT_EQ(RunResize(ReferenceKernels(), src, c, expected), TESSALINE_OK);
      const std::string at = test::Context(level, Describe(c, contrast));
      // A destination filled differently from the reference's shows any
      // pixel left unwritten.
      GuardedImage dst = MakeDestination(c, 7);
      ASSERT_EQ(RunResize(KernelsFor(level), src, c, dst), TESSALINE_OK) << at;
      EXPECT_TRUE(test::SameRegion("resized", 3, expected, dst, at));
      EXPECT_TRUE(test::OutsideUnchanged("resized", dst, at));
      EXPECT_TRUE(test::SameRegion("source", 3, sourceBytes, src, at));
    }
  }
}

// Rows long enough for every SIMD path's main loop and tail, at the factors
// the writer meets, and a destination of several megabytes with rows at odd
// addresses, which rows write past the cache.
TEST_P(ResizeEveryLevel, LongRowsMatchTheReference) {
  const CpuLevel level = GetParam();
  // The first three repeat the factors 0.375, 3 and 0.48 of the shorter cases on full-length rows.
  // The last has a step of 4200 + 5 bytes, so its row addresses alternate between odd and even,
  // and its 1100 rows take about 4.6 million bytes.
  const ResizeCase cases[] = {
      {"hd_to_pal", {1920, 9}, Whole(1920, 9), {720, 5}, 0, 0, 0, 0, false},
      {"vga_to_hd", {640, 4}, Whole(640, 4), {1920, 9}, 0, 0, 0, 0, false},
      {"large_to_hd", {4000, 8}, Whole(4000, 8), {1920, 3}, 0, 0, 0, 0, false},
      {"large_destination", {700, 6}, Whole(700, 6), {1400, 1100}, 0, 0, 0, 5, false},
  };
  for (const ResizeCase& c : cases) {
    GuardedImage src = MakeSource(c, 8);
    GuardedImage expected = MakeDestination(c, 9);
    ASSERT_EQ(RunResize(ReferenceKernels(), src, c, expected), TESSALINE_OK);
    const std::string at = test::Context(level, Describe(c));
    // Filled from another seed than expected, so bytes that neither call wrote would differ.
    GuardedImage dst = MakeDestination(c, 10);
    ASSERT_EQ(RunResize(KernelsFor(level), src, c, dst), TESSALINE_OK) << at;
    EXPECT_TRUE(test::SameRegion("resized", 3, expected, dst, at));
    EXPECT_TRUE(test::OutsideUnchanged("resized", dst, at));
  }
}

DRAVIK_INSTANTIATE_EVERY_LEVEL(Levels, ResizeEveryLevel);

// The storage a resize works in is kept per thread and only grows: calls no
// wider than an earlier one on the thread allocate nothing, and a wider call
// that cannot have its storage is refused and touches nothing.
TEST(ResizeStorage, GrowsOnlyForWiderDestinationsOnItsThread) {
  const ResizeCase narrow = {"narrow", {50, 9}, Whole(50, 9), {300, 7}, 0, 0, 0, 0, false};
  // The source is ten times as wide as in narrow but the destination is narrower, 120 against 300.
  // This call must fit the storage that narrow left, so the source's width must not count towards
  // its size.
  const ResizeCase narrower = {"narrower", {500, 9}, Whole(500, 9), {120, 5}, 0, 0, 0, 0, false};
  // The other way round: the narrowest source with the widest destination, which is the one that
  // needs more storage.
  const ResizeCase wide = {"wide", {40, 6}, Whole(40, 6), {900, 4}, 0, 0, 0, 0, false};
  const GuardedImage narrowSource = MakeSource(narrow, 20);
  const GuardedImage narrowerSource = MakeSource(narrower, 21);
  const GuardedImage wideSource = MakeSource(wide, 22);
  // Declared outside the thread because it is compared after the join.
  GuardedImage expectedWide = MakeDestination(wide, 23);
  // Run on a thread of its own, whose storage starts empty.
  std::thread([&] {
    // The first call on the thread makes the storage grow to what 300 pixels need, and its result
    // is what the later rounds are compared with.
    GuardedImage dst = MakeDestination(narrow, 24);
    // Inside the lambda a failed ASSERT returns from the lambda alone. The join still happens, and
    // the final comparison then fails as well.
    ASSERT_EQ(RunResize(ActiveKernels(), narrowSource, narrow, dst), TESSALINE_OK);
    {
      dravik::test::AllocFailure noMemory;
      // Going back and forth between 300 and 120 pixels shows that a narrower call does not give
      // storage back: the next wide one would have to allocate again.
      for (int round = 0; round < 3; ++round) {
        GuardedImage again = MakeDestination(narrow, 25);
        GuardedImage smaller = MakeDestination(narrower, 26);
        EXPECT_EQ(RunResize(ActiveKernels(), narrowSource, narrow, again), TESSALINE_OK);
        EXPECT_EQ(RunResize(ActiveKernels(), narrowerSource, narrower, smaller), TESSALINE_OK);
        EXPECT_TRUE(test::SameRegion("resized", 3, dst, again, Describe(narrow)));
      }
      // Must come before the call for wide, which does try to allocate and would spoil the count.
      EXPECT_EQ(noMemory.Calls(), 0u);
      GuardedImage refused = MakeDestination(wide, 27);
      EXPECT_EQ(RunResize(ActiveKernels(), wideSource, wide, refused), TESSALINE_NO_MEMORY);
      // Ties the refusal to an allocation that was made to fail, not to some other cause of the
      // same status.
      EXPECT_TRUE(noMemory.Fired());
      EXPECT_TRUE(refused.Unchanged());
    }
    // The same call once noMemory is gone: a refused growth must leave the thread able to try
    // again and get the right bytes.
    ASSERT_EQ(RunResize(ActiveKernels(), wideSource, wide, expectedWide), TESSALINE_OK);
  }).join();
  GuardedImage reference = MakeDestination(wide, 28);
  ASSERT_EQ(RunResize(ReferenceKernels(), wideSource, wide, reference), TESSALINE_OK);
  EXPECT_TRUE(test::SameRegion("resized", 3, reference, expectedWide, Describe(wide)));
}

// Threads resizing at once, each at widths of its own, get their own bytes.
TEST(ResizeStorage, ThreadsDoNotShareIt) {
  constexpr int kThreads = 4;
  std::vector<ResizeCase> cases;
  for (int t = 0; t < kThreads; ++t) {
    // Destination widths 64, 161, 258 and 355, with sources 35, 83, 132 and 180 pixels wide.
    const int width = 64 + 97 * t;
    cases.push_back({"thread", {width / 2 + 3, 11}, Whole(width / 2 + 3, 11), {width, 9}, 0, 0, 0, 0, false});
  }
  // One counter per thread, so no lock is needed; they are read after the joins.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 40; ++round) {
        // Threads in the same round work at different widths, and each thread goes through all
        // four: thread 1 takes cases 1, 2, 3, 0 and starts again. Storage shared by mistake would
        // soon hold positions or rows for another width.
        const ResizeCase& c = cases[(t + round) % kThreads];
        const GuardedImage src = MakeSource(c, 30 + t);
        GuardedImage dst = MakeDestination(c, 40);
        GuardedImage expected = MakeDestination(c, 41);
        // The regions are compared just when both calls succeeded. The destinations start from
        // different seeds, so a pixel left unwritten counts as a mismatch too.
        if (RunResize(ActiveKernels(), src, c, dst) != TESSALINE_OK ||
            RunResize(ReferenceKernels(), src, c, expected) != TESSALINE_OK ||
            dst.Region() != expected.Region()) {
          ++mismatches[t];
        }
      }
    });
  }
  // Joins before cases and mismatches are read or destroyed, since the threads use both by
  // reference.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

// The arguments of one call, valid until a refusal case spoils one.
struct ResizeCall {
  const uint8_t* src;
  TessalineSize srcSize;
  int srcStep;
  TessalineRect roi;
  uint8_t* dst;
  int dstStep;
  TessalineSize dstSize;
  double xFactor;
  double yFactor;
  int interpolation;
};

struct Refusal {
  const char* name;
  // Changes the valid call in place and leaves its other arguments alone.
  std::function<void(ResizeCall&)> spoil;
  int status;
};

TEST(ResizeRefusals, RefuseAndTouchNothing) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Some entries aim at checks that are easy to get wrong. NaN compares false with everything, so
  // a test for factor <= 0 lets it through. With roi.x at the largest int, roi.x + roi.width does
  // not fit an int, so the bounds cannot be checked by that sum in ints. In roi_past_right the
  // rectangle covers columns 1 to 6 of a source that ends at column 5.
  const Refusal refusals[] = {
      {"nearest", [](ResizeCall& a) { a.interpolation = 1; }, TESSALINE_BAD_INTERPOLATION},
      {"cubic", [](ResizeCall& a) { a.interpolation = 4; }, TESSALINE_BAD_INTERPOLATION},
      {"interpolation_0", [](ResizeCall& a) { a.interpolation = 0; }, TESSALINE_BAD_INTERPOLATION},
      {"x_factor_0", [](ResizeCall& a) { a.xFactor = 0; }, TESSALINE_BAD_FACTOR},
      {"y_factor_0", [](ResizeCall& a) { a.yFactor = 0; }, TESSALINE_BAD_FACTOR},
      {"x_factor_negative", [](ResizeCall& a) { a.xFactor = -2; }, TESSALINE_BAD_FACTOR},
      {"y_factor_negative", [](ResizeCall& a) { a.yFactor = -0.5; }, TESSALINE_BAD_FACTOR},
      {"x_factor_nan", [=](ResizeCall& a) { a.xFactor = kNaN; }, TESSALINE_BAD_FACTOR},
      {"y_factor_nan", [=](ResizeCall& a) { a.yFactor = kNaN; }, TESSALINE_BAD_FACTOR},
      {"x_factor_inf", [=](ResizeCall& a) { a.xFactor = kInf; }, TESSALINE_BAD_FACTOR},
      {"y_factor_inf", [=](ResizeCall& a) { a.yFactor = -kInf; }, TESSALINE_BAD_FACTOR},
      {"roi_left_of_source", [](ResizeCall& a) { a.roi.x = -1; }, TESSALINE_BAD_SIZE},
      {"roi_above_source", [](ResizeCall& a) { a.roi.y = -1; }, TESSALINE_BAD_SIZE},
      {"roi_past_right", [](ResizeCall& a) { a.roi.x = 1; }, TESSALINE_BAD_SIZE},
      {"roi_past_bottom", [](ResizeCall& a) { a.roi.y = 1; }, TESSALINE_BAD_SIZE},
      {"roi_empty", [](ResizeCall& a) { a.roi.width = 0; }, TESSALINE_BAD_SIZE},
      {"roi_negative_height", [](ResizeCall& a) { a.roi.height = -3; }, TESSALINE_BAD_SIZE},
      {"roi_x_overflows", [](ResizeCall& a) { a.roi.x = std::numeric_limits<int>::max(); },
       TESSALINE_BAD_SIZE},
      {"source_step_short", [](ResizeCall& a) { a.srcStep = 3 * a.srcSize.width - 1; }, TESSALINE_BAD_STEP},
      {"destination_step_short", [](ResizeCall& a) { a.dstStep = 3 * a.dstSize.width - 1; },
       TESSALINE_BAD_STEP},
      {"source_step_negative", [](ResizeCall& a) { a.srcStep = -a.srcStep; }, TESSALINE_BAD_STEP},
      {"source_null", [](ResizeCall& a) { a.src = nullptr; }, TESSALINE_NULL_POINTER},
      {"destination_null", [](ResizeCall& a) { a.dst = nullptr; }, TESSALINE_NULL_POINTER},
      {"source_width_0", [](ResizeCall& a) { a.srcSize.width = 0; }, TESSALINE_BAD_SIZE},
      {"source_height_negative", [](ResizeCall& a) { a.srcSize.height = -1; }, TESSALINE_BAD_SIZE},
      {"destination_width_0", [](ResizeCall& a) { a.dstSize.width = 0; }, TESSALINE_BAD_SIZE},
      {"destination_height_negative", [](ResizeCall& a) { a.dstSize.height = -4; }, TESSALINE_BAD_SIZE},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    // Made anew for each entry. The gap of 2 bytes gives a step of 20, while source_step_short
    // asks for 17, one less than a row.
    GuardedImage src(3 * 6, 5, 3 * 6 + 2, true, 11);
    GuardedImage dst(3 * 9, 7, 3 * 9, true, 12);
    // A call with nothing wrong, 6 x 5 to 9 x 7 at factors 1.5 and 1.4, so the status must come
    // from the one change made next.
    ResizeCall a{src.data(), {6, 5}, src.step(), Whole(6, 5), dst.data(),
                 dst.step(), {9, 7}, 9.0 / 6,    7.0 / 5,     TESSALINE_LINEAR};
    refusal.spoil(a);
    int status = Resize(ActiveKernels(), a.src, a.srcSize, a.srcStep, a.roi, a.dst, a.dstStep, a.dstSize,
                        a.xFactor, a.yFactor, a.interpolation);
    EXPECT_EQ(status, refusal.status);
    EXPECT_TRUE(src.Unchanged());
    EXPECT_TRUE(dst.Unchanged());
  }
}

TEST(ResizeRefusals, OverlappingRegionsTouchNothing) {
  // One block holds the source picture and, starting in its last row, the
  // destination.
  GuardedImage block(3 * 8, 12, 3 * 8, true, 13);
  TessalineSize srcSize{8, 6};
  // The destination takes rows 5 to 10 of the 12, so it lies inside the block and shares one row
  // with the source's rows 0 to 5.
  uint8_t* dst = block.row(5);
  int status = Resize(ActiveKernels(), block.data(), srcSize, block.step(), Whole(8, 6), dst, block.step(),
                      TessalineSize{8, 6}, 1.0, 1.0, TESSALINE_LINEAR);
  EXPECT_EQ(status, TESSALINE_OVERLAP);
  // The block holds both regions, so this covers source and destination at once.
  EXPECT_TRUE(block.Unchanged());
}

}  // namespace
}  // namespace tessaline
