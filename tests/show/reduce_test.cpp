// The show's reduction: fine detail turns grey at every factor, flat areas
// and edges keep their values, and the weights are whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "show/reduce.h"

namespace dravik::show {
namespace {

// 1-px black and white columns: the worst case for a sampling resize.
std::vector<unsigned char> Columns(int width, int height) {
  std::vector<unsigned char> bgr(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) bgr[(static_cast<size_t>(y) * width + x) * 3 + c] = x % 2 ? 255 : 0;
  return bgr;
}

TEST(Reduce, OnePixelColumnsComeOutFlatAtEveryFactor) {
  const int width = 2400;
  const int height = 6;
  const std::vector<unsigned char> columns = Columns(width, height);
  for (double factor = 1.3; factor <= 8.0; factor += 0.0625) {
    const int to = static_cast<int>(width / factor);
    std::vector<unsigned char> out(static_cast<size_t>(to) * 3 * 2);
    ASSERT_TRUE(ReducePicture(columns.data(), width, height, out.data(), to, 2));
    // The outer columns (the kernel's reach) rightly take in the edge pixels.
    const auto [low, high] = std::minmax_element(out.begin() + 6 * 3, out.begin() + (to - 6) * 3);
    EXPECT_LE(*high - *low, 2) << "1/" << factor << ": " << int{*low} << ".." << int{*high};
    EXPECT_NEAR(*low, 127.5, 2.0) << "1/" << factor;
  }
}

TEST(Reduce, FlatStaysFlatAndEdgesKeepTheirPlace) {
  struct Case {
    int width, height, toWidth, toHeight;
  };
  // Reductions, enlargements, one of each, and 1-sample axes.
  const Case cases[] = {{1000, 700, 333, 97}, {7, 5, 720, 576},  {1000, 10, 31, 40},
                        {1, 1, 4, 3},         {6000, 1, 720, 1}, {3, 4000, 4, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " to " << c.toWidth << "x"
                                    << c.toHeight);
    std::vector<unsigned char> flat(static_cast<size_t>(c.width) * c.height * 3);
    for (size_t i = 0; i < flat.size(); ++i) flat[i] = static_cast<unsigned char>(40 + 60 * (i % 3));
    std::vector<unsigned char> out(static_cast<size_t>(c.toWidth) * c.toHeight * 3, 1);
    ASSERT_TRUE(ReducePicture(flat.data(), c.width, c.height, out.data(), c.toWidth, c.toHeight));
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], 40 + 60 * (i % 3)) << i;
  }
  // Left half black, right half white, reduced 3.2 x: the middle is mid-grey
  // and the far ends keep their values in spite of the kernel's lobes.
  std::vector<unsigned char> edge(1600 * 3);
  for (int x = 800; x < 1600; ++x) std::fill_n(edge.begin() + x * 3, 3, 255);
  std::vector<unsigned char> out(500 * 3);
  ASSERT_TRUE(ReducePicture(edge.data(), 1600, 1, out.data(), 500, 1));
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[499 * 3], 255);
  EXPECT_NEAR(out[249 * 3] + out[250 * 3], 255, 2);
}

TEST(Reduce, WeightsSumToOneAndStayInsideTheSource) {
  for (const auto& [from, to] : {std::pair{2400, 701}, {5, 3}, {100000, 1}, {3, 1000}, {720, 720}}) {
    const ReduceAxis axis = ReduceWeights(from, to);
    ASSERT_EQ(axis.taps.size(), static_cast<size_t>(to));
    for (const ReduceTaps& taps : axis.taps) {
      ASSERT_GE(taps.first, 0);
      ASSERT_LE(taps.first + taps.count, from);
      ASSERT_LE(taps.count, axis.widest);
      int sum = 0;
      int magnitudes = 0;
      for (int k = 0; k < taps.count; ++k) {
        const int w = axis.weights[static_cast<size_t>(taps.offset + k)];
        sum += w;
        magnitudes += std::abs(w);
      }
      ASSERT_EQ(sum, kReduceOne);
      // What the rows' 16-bit column samples rely on.
      ASSERT_LE(magnitudes, 8 * kReduceOne);
    }
  }
  // The same size is the identity.
  const ReduceAxis same = ReduceWeights(9, 9);
  for (int j = 0; j < 9; ++j) {
    const ReduceTaps& t = same.taps[static_cast<size_t>(j)];
    for (int k = 0; k < t.count; ++k)
      EXPECT_EQ(same.weights[static_cast<size_t>(t.offset + k)], t.first + k == j ? kReduceOne : 0);
  }
}

}  // namespace
}  // namespace dravik::show
