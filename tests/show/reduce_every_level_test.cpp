// The reduction's rows of every CPU level against the C rows, on awkward
// lengths and tap counts, with guard bytes around every destination and
// sources that end at their allocation's last byte; then whole pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "show/reduce_rows.h"
#include "support/every_level.h"
#include "support/guarded_image.h"
#include "support/kernel_report.h"

namespace dravik::show {
namespace {

using dravik::test::Context;
using dravik::test::GuardedImage;
using dravik::test::GuardedRow;
using dravik::test::OutsideUnchanged;
using dravik::test::SameRegion;
using simd::CpuLevel;

// Fixed, so a failure comes back with the same data on the next run; each test adds its own offset
// to get a different sequence.
constexpr uint32_t kSeed = 20261226;

// Weights of random signs whose magnitudes sum to at most `budget`.
std::vector<int16_t> RandomWeights(int count, int budget, std::mt19937& random) {
  // Each weight gets an equal part of the budget, so even if all reach their limit the sum of
  // magnitudes stays within it. The cap keeps a weight inside int16_t when the count is small.
  const int most = std::min(32767, budget / count);
  std::vector<int16_t> weights(static_cast<size_t>(count));
  // With most = 3 the remainder is 0 to 6 and the weight -3 to 3. The cast to int comes before the
  // subtraction, which would otherwise wrap around in unsigned arithmetic.
  for (int16_t& w : weights) w = static_cast<int16_t>(static_cast<int>(random() % (2 * most + 1)) - most);
  return weights;
}

// Lengths around the 16- and 32-byte vectors.
const int kLengths[] = {1, 2, 3, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 100, 1921};

class EveryLevel : public dravik::test::EveryLevelTest {};

TEST_P(EveryLevel, ColumnRowsMatchTheReference) {
  const ReduceRows rows = ReduceRowsFor(GetParam());
  std::mt19937 random(kSeed);
  for (int length : kLengths) {
    for (int taps : {1, 2, 3, 8, 39}) {
      for (int gap : {0, 5}) {
        const std::string at =
            Context(GetParam(), "length " + std::to_string(length) + ", " + std::to_string(taps) +
                                    " taps, gap " + std::to_string(gap));
        // The last row ends at the allocation's end.
        const size_t step = static_cast<size_t>(length + gap);
        // No gap follows the last row: length 17, 3 taps and gap 5 give a step of 22 and 2 * 22 +
        // 17 = 61 bytes, not 66. A vector load that runs past the row thus leaves the allocation
        // instead of landing in padding.
        std::vector<uint8_t> src((taps - 1) * step + static_cast<size_t>(length));
        for (uint8_t& b : src) b = static_cast<uint8_t>(random() >> 24);
        // Extremes beside random weights: all 255 under the largest weights.
        if (taps == 1) std::fill(src.begin(), src.end(), 255);
        // The same bound that the weights of ReduceWeights are held to in reduce_test.cpp, so the
        // rows are not asked for sums beyond what the show can give them.
        const std::vector<int16_t> weights = RandomWeights(taps, 8 * kReduceOne, random);
        // Column rows write 16-bit samples, so the guarded row is twice the length in bytes.
        const size_t bytes = static_cast<size_t>(length) * sizeof(int16_t);
        for (bool flush : {false, true}) {
          GuardedImage expected = GuardedRow(bytes, flush, 1);
          GuardedImage actual = GuardedRow(bytes, flush, 2);
          ReduceColumnsC(src.data(), step, weights.data(), taps, length,
                         reinterpret_cast<int16_t*>(expected.data()));
          rows.columns(src.data(), step, weights.data(), taps, length,
                       reinterpret_cast<int16_t*>(actual.data()));
          // Stops at the first difference, with the level, length, taps and gap in the message.
          ASSERT_TRUE(SameRegion("columns", 2, expected, actual, at));
          ASSERT_TRUE(OutsideUnchanged("columns", actual, at));
        }
      }
    }
  }
}

TEST_P(EveryLevel, PixelRowsMatchTheReference) {
  const ReduceRows rows = ReduceRowsFor(GetParam());
  std::mt19937 random(kSeed + 1);
  for (int width : {1, 2, 3, 4, 5, 8, 9, 17, 33, 100, 1921}) {
    // The show's own taps, reducing and enlarging, then random ones.
    for (int to : {1, 3, width / 3 + 1, width - 1, width, 2 * width + 1, -1}) {
      // Width 1 makes width - 1 zero, which is no target size. The -1 in the list is a mark for
      // random taps, not a size.
      if (to == 0) continue;
      ReduceAxis axis;
      if (to > 0) {
        axis = ReduceWeights(width, to);
      } else {
        for (int j = 0; j < 40; ++j) {
          ReduceTaps t;
          t.first = static_cast<int>(random() % static_cast<uint32_t>(width));
          // Keeps the taps inside the row: at width 5 and first 3 the count is 1 or 2, so the last
          // sample read is at most index 4. At least one tap is always given.
          t.count = 1 + static_cast<int>(random() % static_cast<uint32_t>(std::min(width - t.first, 50)));
          // Taken before the weights are appended, so it points at the first of this pixel's own.
          t.offset = static_cast<int>(axis.weights.size());
          const std::vector<int16_t> w = RandomWeights(t.count, 2 * kReduceOne, random);
          axis.weights.insert(axis.weights.end(), w.begin(), w.end());
          axis.taps.push_back(t);
        }
      }
      const int count = static_cast<int>(axis.taps.size());
      const std::string at = Context(GetParam(), "width " + std::to_string(width) + " to " +
                                                     (to > 0 ? std::to_string(to) : "random taps"));
      // Samples as a column row gives them, a little past the bytes' range
      // both ways; the row ends at its allocation's end.
      std::vector<int16_t> row(3 * static_cast<size_t>(width));
      // Gives samples from -1024 to 5119, so that results have to be limited at both ends of a
      // byte.
      for (int16_t& v : row) v = static_cast<int16_t>(static_cast<int>(random() % 6144) - 1024);
      // Sized by the pixels written, not by the source width: three bytes for each entry of taps.
      const size_t bytes = 3 * static_cast<size_t>(count);
      for (bool flush : {false, true}) {
        GuardedImage expected = GuardedRow(bytes, flush, 1);
        GuardedImage actual = GuardedRow(bytes, flush, 2);
        ReducePixelsC(row.data(), width, axis.taps.data(), axis.weights.data(), count, expected.data());
        // Same row, taps and weights as the C call above, so a difference can come only from this
        // level's code.
        rows.pixels(row.data(), width, axis.taps.data(), axis.weights.data(), count, actual.data());
        ASSERT_TRUE(SameRegion("pixels", 3, expected, actual, at));
        ASSERT_TRUE(OutsideUnchanged("pixels", actual, at));
      }
    }
  }
}

TEST_P(EveryLevel, WholePicturesMatchTheReference) {
  struct Case {
    int width, height, toWidth, toHeight;
  };
  // Reductions from 1.01 x to 100 x, enlargements, 1-sample axes.
  const Case cases[] = {{97, 61, 33, 17},   {640, 480, 100, 77}, {101, 40, 100, 39}, {1000, 10, 10, 1},
                        {1, 1, 1, 1},       {7, 5, 72, 57},      {6000, 1, 720, 1},  {3, 400, 4, 2},
                        {300, 200, 72, 57}, {300, 200, 192, 108}};
  std::mt19937 random(kSeed + 2);
  for (const Case& c : cases) {
    const std::string at =
        Context(GetParam(), std::to_string(c.width) + "x" + std::to_string(c.height) + " to " +
                                std::to_string(c.toWidth) + "x" + std::to_string(c.toHeight));
    // The cast comes first so that the whole product is computed in size_t, not int.
    std::vector<uint8_t> picture(static_cast<size_t>(c.width) * c.height * 3);
    for (uint8_t& b : picture) b = static_cast<uint8_t>(random() >> 24);
    const size_t bytes = static_cast<size_t>(c.toWidth) * c.toHeight * 3;
    // The picture is guarded as one long row: the guards lie around it, not between its rows. A
    // write past the end of an inner row can show only as a wrong pixel.
    GuardedImage expected = GuardedRow(bytes, true, 1);
    GuardedImage actual = GuardedRow(bytes, true, 2);
    // Both calls go through ReducePictureWith and differ only in the rows passed, so this compares
    // the row functions as the whole reduction uses them, with its real weights.
    ASSERT_TRUE(ReducePictureWith(ReduceRowsFor(CpuLevel::kC), picture.data(), c.width, c.height,
                                  expected.data(), c.toWidth, c.toHeight));
    ASSERT_TRUE(ReducePictureWith(ReduceRowsFor(GetParam()), picture.data(), c.width, c.height, actual.data(),
                                  c.toWidth, c.toHeight));
    ASSERT_TRUE(SameRegion("picture", 3, expected, actual, at));
    ASSERT_TRUE(OutsideUnchanged("picture", actual, at));
  }
}

// The tests above are parameterised and run only for the levels given here; GetParam() returns the
// level of the current run.
DRAVIK_INSTANTIATE_EVERY_LEVEL(Reduce, EveryLevel);

}  // namespace
}  // namespace dravik::show
