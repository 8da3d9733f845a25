#include "timeline.h"

#include <algorithm>

namespace dravik::show {
namespace {

enum class PartKind {
  kNone,
  kFade,
  kCrossfade
};

// The frames of a picture's own that a transition at one of its ends takes.
struct Part {
  PartKind kind = PartKind::kNone;
  int64_t frames = 0;
};

}  // namespace

std::optional<Timeline> Timeline::Plan(const std::vector<PictureTiming>& pictures,
                                       const ShowTransitions& show, FrameRate rate) {
  std::vector<int64_t> durations;
  for (const PictureTiming& picture : pictures) durations.push_back(picture.durationMicros);
  auto counts = show::FrameCounts(durations, rate);
  if (!counts) return std::nullopt;

  Timeline timeline;
  const size_t n = pictures.size();
  timeline.counts_ = std::move(*counts);
  std::vector<int64_t> firstFrames(n + 1, 0);
  for (size_t i = 0; i < n; ++i) {
    firstFrames[i + 1] = firstFrames[i] + timeline.counts_[i];
  }
  timeline.total_ = firstFrames[n];
  if (n == 0) return timeline;

  // The transitions, each limited to what its neighbours last. A crossfade
  // of N steps blends N - 1 frames centred on the boundary: t = k / N.
  std::vector<Part> in(n), out(n);
  std::vector<int64_t> steps(n, 0);  // of the crossfade into picture i
  auto framesOf = [&](int64_t micros) { return FramesAt(std::max<int64_t>(0, micros), rate); };
  for (size_t i = 1; i < n; ++i) {
    const PictureTiming& before = pictures[i - 1];
    const PictureTiming& after = pictures[i];
    if (!after.crossfadeMicros && (before.fadeOutMicros || after.fadeInMicros)) {
      out[i - 1] = {PartKind::kFade, framesOf(before.fadeOutMicros.value_or(0))};
      in[i] = {PartKind::kFade, framesOf(after.fadeInMicros.value_or(0))};
      continue;
    }
    const int64_t wanted = framesOf(after.crossfadeMicros.value_or(show.crossfadeMicros));
    const int64_t stepCount = std::min({wanted, timeline.counts_[i - 1], timeline.counts_[i]});
    // Fewer than two steps leave no frame to blend: a cut.
    if (stepCount < 2) continue;
    steps[i] = stepCount;
    out[i - 1] = {PartKind::kCrossfade, (stepCount + 1) / 2 - 1};
    in[i] = {PartKind::kCrossfade, stepCount / 2};
  }
  in[0] = {PartKind::kFade, framesOf(pictures[0].fadeInMicros.value_or(show.fadeInMicros))};
  out[n - 1] = {PartKind::kFade, framesOf(pictures[n - 1].fadeOutMicros.value_or(show.fadeOutMicros))};
  for (size_t i = 0; i < n; ++i) {
    const int64_t count = timeline.counts_[i];
    in[i].frames = std::min(in[i].frames, count);
    out[i].frames = std::min(out[i].frames, count);
    if (in[i].frames + out[i].frames <= count) continue;
    // Fades give way to crossfades, which take at most half a picture.
    if (in[i].kind == PartKind::kCrossfade) {
      out[i].frames = count - in[i].frames;
    } else if (out[i].kind == PartKind::kCrossfade) {
      in[i].frames = count - out[i].frames;
    } else {
      const int64_t sum = in[i].frames + out[i].frames;
      in[i].frames = static_cast<int64_t>(static_cast<double>(in[i].frames) * count / sum);
      out[i].frames = count - in[i].frames;
    }
  }

  // The blends, in order; they do not overlap because the parts of each
  // picture fit in its frames.
  std::vector<Span> blends;
  timeline.visible_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    timeline.visible_[i] = {firstFrames[i], firstFrames[i + 1] - 1};
  }
  for (size_t i = 0; i < n; ++i) {
    const int picture = static_cast<int>(i);
    const int64_t begin = firstFrames[i];
    const int64_t end = firstFrames[i + 1];
    if (steps[i] > 0) {
      const int64_t s = begin - (steps[i] + 1) / 2;
      blends.push_back({s + 1, s + steps[i], picture - 1, picture, s, steps[i]});
      timeline.visible_[i - 1].last = s + steps[i] - 1;
      timeline.visible_[i].first = s + 1;
    }
    if (in[i].kind == PartKind::kFade && in[i].frames > 0) {
      blends.push_back({begin, begin + in[i].frames, kBackground, picture, begin, in[i].frames});
    }
    if (out[i].kind == PartKind::kFade && out[i].frames > 0) {
      const int64_t a = end - out[i].frames;
      blends.push_back({a, end, picture, kBackground, a - 1, out[i].frames});
    }
  }

  // Frames outside the blends show the picture that owns them.
  int64_t next = 0;
  size_t owner = 0;
  auto fillTo = [&](int64_t end) {
    while (next < end) {
      while (firstFrames[owner + 1] <= next) ++owner;
      const int64_t stop = std::min(end, firstFrames[owner + 1]);
      timeline.spans_.push_back({next, stop, static_cast<int>(owner), Span::kNone, next, 1});
      next = stop;
    }
  };
  for (const Span& blend : blends) {
    fillTo(blend.begin);
    timeline.spans_.push_back(blend);
    next = blend.end;
  }
  fillTo(timeline.total_);
  return timeline;
}

double Timeline::Progress(size_t picture, double frame) const {
  const Visible& v = visible_[picture];
  if (v.last <= v.first) return 0;
  const double u = (frame - static_cast<double>(v.first)) / static_cast<double>(v.last - v.first);
  return std::clamp(u, 0.0, 1.0);
}

}  // namespace dravik::show
