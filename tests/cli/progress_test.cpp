#include "progress.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

TEST(Progress, LineShowsPicturesFramesRateAndTimeLeft) {
  EXPECT_EQ(ProgressLine({3, 10, 500, 2000}, 2.0),
            "[#####---------------] 3/10 pictures  500/2000 frames  250 fps  0:06 left");
  // No rate before half a second or before the first frame.
  EXPECT_EQ(ProgressLine({1, 2, 0, 100}, 0.1), "[--------------------] 1/2 pictures  0/100 frames");
  EXPECT_EQ(ProgressLine({2, 2, 100, 100}, 1.0),
            "[####################] 2/2 pictures  100/100 frames  100 fps  0:00 left");
  const std::string hours = ProgressLine({1, 1, 1, 90001}, 1.0);
  EXPECT_EQ(hours.substr(hours.size() - 20), "1 fps  25:00:00 left");
}

}  // namespace
}  // namespace cli
