/*
 * Plans slide shows at 25 frames per second and checks which pictures are on screen at a frame and
 * with what weight. Pictures builds the input from lengths in seconds, At finds the span that
 * holds a frame and turns it into weights, and ExpectWellFormed checks the rules for a whole span
 * list. The tests compare worked frame numbers at the edges of crossfades and fades, where an
 * error of one frame shows.
 */
#include "show/timeline.h"

#include <gtest/gtest.h>

#include <numeric>

namespace dravik::show {
namespace {

constexpr FrameRate kPal{25, 1};
constexpr int64_t kSecond = kMicrosPerSecond;

// The three empty settings leave a picture to the show's transitions; a test that wants an
// exception sets them afterwards.
std::vector<PictureTiming> Pictures(std::vector<int64_t> seconds) {
  std::vector<PictureTiming> pictures;
  for (int64_t s : seconds) pictures.push_back({s * kSecond, {}, {}, {}});
  return pictures;
}

// Which picture (or kBackground) weighs what at frame f.
struct Weights {
  int from;
  int to;
  double t;  // weight of to; 0 for a span of one picture
};

// Searches the half-open ranges [begin, end) in order. A span without a blend gets kNone as its
// second picture, so to == kNone means shown alone. With origin 112 and 25 steps, frame 113 gives
// t = 1 / 25.
Weights At(const Timeline& timeline, int64_t f) {
  for (const Span& span : timeline.Spans()) {
    if (f >= span.begin && f < span.end) {
      if (!span.Blends()) return {span.from, Span::kNone, 0};
      return {span.from, span.to, static_cast<double>(f - span.origin) / span.steps};
    }
  }
  // ASSERT macros need a void function, so the failure is only recorded and the test goes on with
  // zeroed weights.
  ADD_FAILURE() << "no span holds frame " << f;
  return {};
}

// Spans cover every frame once, in order; frames of one picture alone
// belong to it.
void ExpectWellFormed(const Timeline& timeline) {
  int64_t next = 0;
  const auto& counts = timeline.FrameCounts();
  for (const Span& span : timeline.Spans()) {
    // Starting exactly where the last span ended rules out gaps and overlaps alike.
    ASSERT_EQ(span.begin, next);
    ASSERT_LT(span.begin, span.end);
    if (span.Blends()) {
      // t = k / N within [0, 1]; strictly inside for a crossfade.
      const bool crossfade = span.from != kBackground && span.to != kBackground;
      EXPECT_GE(span.begin - span.origin, crossfade ? 1 : 0);
      EXPECT_LE(span.end - 1 - span.origin, span.steps - (crossfade ? 1 : 0));
    } else {
      // The counts of the earlier pictures add up to this one's first frame. A picture of zero
      // length owns an empty range, so no span showing it alone can pass.
      const int64_t first = std::accumulate(counts.begin(), counts.begin() + span.from, int64_t{0});
      EXPECT_GE(span.begin, first);
      EXPECT_LE(span.end, first + counts[span.from]);
    }
    next = span.end;
  }
  EXPECT_EQ(next, timeline.TotalFrames());
}

// Transitions borrow frames from the pictures they join and add none: 2, 1, 3, 0 and 4 s make 250
// frames with or without them.
TEST(Timeline, TransitionsKeepEveryFrameCount) {
  struct Case {
    const char* name;
    ShowTransitions show;
    std::vector<int64_t> seconds;
  };
  const Case cases[] = {
      {"none", {}, {5, 5, 5}},
      {"crossfades", {kSecond, 0, 0}, {5, 5, 5}},
      {"fades", {0, 2 * kSecond, 3 * kSecond}, {5, 1, 5}},
      {"all, longer than the pictures", {9 * kSecond, 9 * kSecond, 9 * kSecond}, {2, 1, 3, 0, 4}},
      {"one picture", {kSecond, kSecond, kSecond}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pictures = Pictures(c.seconds);
    const auto plain = Timeline::Plan(pictures, {}, kPal);
    const auto timeline = Timeline::Plan(pictures, c.show, kPal);
    ASSERT_TRUE(plain && timeline);
    EXPECT_EQ(timeline->FrameCounts(), plain->FrameCounts());
    EXPECT_EQ(timeline->TotalFrames(), 25 * std::accumulate(c.seconds.begin(), c.seconds.end(), int64_t{0}));
    ExpectWellFormed(*timeline);
  }
}

TEST(Timeline, CrossfadeIsCentredOnTheBoundaryWithANewBlendEveryFrame) {
  const auto timeline = Timeline::Plan(Pictures({5, 5}), {kSecond, 0, 0}, kPal);
  ASSERT_TRUE(timeline);
  // 25 steps: 24 blends, 12 on each side of frame 125.
  EXPECT_EQ(At(*timeline, 112).to, Span::kNone);
  EXPECT_EQ(At(*timeline, 112).from, 0);
  for (int k = 1; k < 25; ++k) {
    const Weights w = At(*timeline, 112 + k);
    EXPECT_EQ(w.from, 0);
    EXPECT_EQ(w.to, 1);
    EXPECT_DOUBLE_EQ(w.t, k / 25.0);
  }
  EXPECT_EQ(At(*timeline, 137).from, 1);
  EXPECT_EQ(At(*timeline, 137).to, Span::kNone);
  // Both pictures count as visible through all 24 blends, so picture 0 lasts beyond frame 124, the
  // last one it owns.
  EXPECT_EQ(timeline->VisibleFrames(0).last, 136);
  EXPECT_EQ(timeline->VisibleFrames(1).first, 113);
}

// N steps leave N - 1 frames strictly between the pictures. At 25 frames per second 80000 us is 2
// steps, so one blend; 40000 us is 1 step, so none.
TEST(Timeline, ACrossfadeOfTwoStepsBlendsOneFrameAndOfOneStepCuts) {
  const struct {
    int64_t crossfadeMicros;
    Weights frame24, frame25, frame26;
  } cases[] = {
      {80000, {0, Span::kNone, 0}, {0, 1, 0.5}, {1, Span::kNone, 0}},  // half and half at the boundary
      {40000, {0, Span::kNone, 0}, {1, Span::kNone, 0}, {1, Span::kNone, 0}},  // a cut
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.crossfadeMicros);
    const auto timeline = Timeline::Plan(Pictures({1, 1}), {c.crossfadeMicros, 0, 0}, kPal);
    ASSERT_TRUE(timeline);
    ExpectWellFormed(*timeline);
    const Weights want[] = {c.frame24, c.frame25, c.frame26};
    for (int64_t f = 24; f <= 26; ++f) {
      const Weights got = At(*timeline, f);
      EXPECT_EQ(got.from, want[f - 24].from) << "frame " << f;
      EXPECT_EQ(got.to, want[f - 24].to) << "frame " << f;
      EXPECT_DOUBLE_EQ(got.t, want[f - 24].t) << "frame " << f;
    }
  }
}

TEST(Timeline, CrossfadeIsLimitedToTheShorterNeighbour) {
  // 1 s between pictures of 5 and 1 s: 25 steps at most, the short picture
  // shown alone at one frame at most.
  const auto timeline = Timeline::Plan(Pictures({5, 1, 5}), {4 * kSecond, 0, 0}, kPal);
  ASSERT_TRUE(timeline);
  ExpectWellFormed(*timeline);
  for (const Span& span : timeline->Spans()) {
    if (span.Blends()) {
      EXPECT_EQ(span.steps, 25);
    }
  }
  int alone = 0;
  // The short picture owns frames 125 to 149. Blends centred on 125 and 150 take 125 to 136 and
  // 138 to 149 of them, which leaves 137.
  for (int64_t f = 125; f < 150; ++f) alone += At(*timeline, f).to == Span::kNone ? 1 : 0;
  EXPECT_LE(alone, 1);
}

// Unlike a crossfade, a fade includes its end on the background. The fade in counts k from 0 at
// frame 0; the fade out counts from 1 at frame 50 to 50 at frame 99, so the last frame is all
// background.
TEST(Timeline, FadesStartAndEndOnTheBackground) {
  const auto timeline = Timeline::Plan(Pictures({4}), {0, kSecond, 2 * kSecond}, kPal);
  ASSERT_TRUE(timeline);
  EXPECT_EQ(At(*timeline, 0).from, kBackground);
  EXPECT_DOUBLE_EQ(At(*timeline, 0).t, 0);
  EXPECT_DOUBLE_EQ(At(*timeline, 24).t, 24 / 25.0);
  EXPECT_EQ(At(*timeline, 25).to, Span::kNone);
  EXPECT_EQ(At(*timeline, 49).to, Span::kNone);
  EXPECT_EQ(At(*timeline, 50).to, kBackground);
  EXPECT_DOUBLE_EQ(At(*timeline, 50).t, 1 / 50.0);
  EXPECT_DOUBLE_EQ(At(*timeline, 99).t, 1.0);
}

TEST(Timeline, PictureSettingsWinOverTheShow) {
  auto pictures = Pictures({5, 5, 5});
  pictures[1].crossfadeMicros = 0;      // a cut into picture 1
  pictures[1].fadeOutMicros = kSecond;  // a dip into picture 2
  pictures[2].fadeInMicros = kSecond / 2;
  const auto timeline = Timeline::Plan(pictures, {2 * kSecond, 0, 0}, kPal);
  ASSERT_TRUE(timeline);
  ExpectWellFormed(*timeline);
  EXPECT_EQ(At(*timeline, 124).from, 0);
  EXPECT_EQ(At(*timeline, 124).to, Span::kNone);
  EXPECT_EQ(At(*timeline, 125).from, 1);
  EXPECT_EQ(At(*timeline, 249).to, kBackground);
  EXPECT_DOUBLE_EQ(At(*timeline, 249).t, 1.0);
  EXPECT_EQ(At(*timeline, 250).from, kBackground);
  EXPECT_DOUBLE_EQ(At(*timeline, 250).t, 0);
  // Half a second is 12.5 frames, so whichever way that is rounded, the fade in from frame 250 is
  // over by 263.
  EXPECT_EQ(At(*timeline, 263).to, Span::kNone);
}

TEST(Timeline, ProgressRunsOverTheVisibleFramesThroughTransitions) {
  const auto timeline = Timeline::Plan(Pictures({5, 5, 5}), {kSecond, 0, 0}, kPal);
  ASSERT_TRUE(timeline);
  const Visible middle = timeline->VisibleFrames(1);
  EXPECT_EQ(middle.first, 113);
  EXPECT_EQ(middle.last, 261);
  EXPECT_DOUBLE_EQ(timeline->Progress(1, middle.first), 0);
  EXPECT_DOUBLE_EQ(timeline->Progress(1, middle.last), 1);
  // (187 - 113) / (261 - 113) = 74 / 148, the exact middle of the visible range.
  EXPECT_DOUBLE_EQ(timeline->Progress(1, 187), 0.5);
  // Picture 0 keeps moving while it fades out.
  EXPECT_LT(timeline->Progress(0, 124), timeline->Progress(0, 130));
}

TEST(Timeline, RefusesAShowTooLong) {
  // The division rounds down, so one more second passes the limit even if that is not a whole
  // number of seconds.
  EXPECT_FALSE(Timeline::Plan(Pictures({kMaxDurationMicros / kSecond, 1}), {}, kPal));
}

}  // namespace
}  // namespace dravik::show
