#include "show/durations.h"

#include <gtest/gtest.h>

namespace dravik::show {
namespace {

TEST(Durations, ParsesDecimalSeconds) {
  EXPECT_EQ(ParseSeconds("5"), 5000000);
  EXPECT_EQ(ParseSeconds("2.5"), 2500000);
  EXPECT_EQ(ParseSeconds(".000001"), 1);
  EXPECT_EQ(ParseSeconds("0"), 0);
  for (const char* bad : {"", ".", "-1", "1e3", "1.2.3", "5s", "1.0000001", "99999999999999999999"}) {
    EXPECT_FALSE(ParseSeconds(bad)) << bad;
  }
}

TEST(Durations, FrameCountsFollowTheCumulativeTimeAtNtsc) {
  // 1000 pictures of 1 s at 30000/1001: a fixed 30 frames each would drift
  // by 30 frames; cumulative rounding keeps the total at round(1000 * 29.97).
  const std::vector<int64_t> durations(1000, kMicrosPerSecond);
  const auto counts = FrameCounts(durations, {30000, 1001});
  ASSERT_TRUE(counts);
  int64_t total = 0;
  for (int64_t n : *counts) {
    EXPECT_TRUE(n == 29 || n == 30) << n;
    total += n;
  }
  EXPECT_EQ(total, 29970);
  EXPECT_EQ((*counts)[0], 30);  // 29.97 rounds to 30
}

TEST(Durations, ShortPicturesCanGetNoFrameAndHalvesRoundUp) {
  const auto counts = FrameCounts({20000, 20000, 20000, 1000000}, {25, 1});
  ASSERT_TRUE(counts);
  // Ends at 0.5, 1.0, 1.5 and 26.5 frames.
  EXPECT_EQ(*counts, (std::vector<int64_t>{1, 0, 1, 25}));
}

TEST(Durations, RefusesAShowTooLongForExactArithmetic) {
  EXPECT_FALSE(FrameCounts({kMaxDurationMicros, 1}, {1000000, 1000}));
  const auto longest = FrameCounts({kMaxDurationMicros}, {1000000, 1000});
  ASSERT_TRUE(longest);
  EXPECT_EQ((*longest)[0], int64_t{1000000} * 1000);  // 10^6 s at 1000 fps
}

}  // namespace
}  // namespace dravik::show
