// Transitions by name, and random ones from a seed.
#include "show/transition.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace dravik::show {
namespace {

// The set's insert reports false for a name it already holds, which catches a duplicate that would
// still survive the round trip.
TEST(Transitions, EveryNameReadsBackAsItself) {
  std::set<std::string> seen;
  for (const std::string& name : TransitionNames()) {
    const auto transition = ParseTransition(name);
    ASSERT_TRUE(transition) << name;
    EXPECT_EQ(TransitionName(*transition), name);
    EXPECT_TRUE(seen.insert(name).second) << name << " twice";
  }
  EXPECT_FALSE(ParseTransition("wipe"));
  EXPECT_FALSE(ParseTransition("Wipe-Left"));
}

TEST(Transitions, RandomOnesNeverRepeatAtTheNextChangeAndFollowTheSeed) {
  for (uint32_t seed : {0u, 1u, 7u, 123456789u}) {
    std::optional<Transition> before;
    std::set<Transition> drawn;
    for (int change = 1; change < 500; ++change) {
      const Transition t = RandomTransition(seed, change, before);
      // At the first change before is empty, and an empty optional differs from every value, so
      // the check holds there by itself.
      EXPECT_NE(std::optional<Transition>(t), before) << "seed " << seed << ", change " << change;
      EXPECT_NE(t, Transition::kFade);
      EXPECT_NE(t, Transition::kLuma);
      EXPECT_NE(t, Transition::kRandom);
      // A second call with the same arguments must agree, so the draw cannot depend on state kept
      // between calls.
      EXPECT_EQ(RandomTransition(seed, change, before), t);
      drawn.insert(t);
      before = t;
    }
    // Every other transition comes up in 500 changes.
    EXPECT_EQ(drawn.size(), TransitionNames().size() - 3) << "seed " << seed;
  }
}

}  // namespace
}  // namespace dravik::show
