// The show's frames: which picture, or which two blended, each frame shows.
// Transitions take no time of their own: every picture keeps the frames its
// duration gives it, and a crossfade is centred on the boundary between two
// pictures.
#ifndef DRAVIK_SHOW_TIMELINE_H
#define DRAVIK_SHOW_TIMELINE_H

#include <cstdint>
#include <optional>
#include <vector>

#include "durations.h"

namespace dravik::show {

// One picture's time and the transitions it asks for; an unset transition
// takes the show's setting.
struct PictureTiming {
  int64_t durationMicros = 0;
  std::optional<int64_t> crossfadeMicros;  // from the previous picture into this one; 0: a cut
  std::optional<int64_t> fadeInMicros;     // from the background, at the picture's start
  std::optional<int64_t> fadeOutMicros;    // to the background, at the picture's end
};

// The show's transitions: a crossfade at every boundary, a fade in at the
// start of the show and a fade out at its end.
struct ShowTransitions {
  int64_t crossfadeMicros = 0;
  int64_t fadeInMicros = 0;
  int64_t fadeOutMicros = 0;
};

// Stands for the background colour in a span.
constexpr int kBackground = -1;

// Frames [begin, end) showing picture `from` alone (to == kNone), or `from`
// blended into `to`: frame f shows (1 - t) from + t to, t = (f - origin) / steps.
struct Span {
  static constexpr int kNone = -2;
  int64_t begin = 0;
  int64_t end = 0;
  int from = 0;
  int to = kNone;
  int64_t origin = 0;
  int64_t steps = 1;

  bool Blends() const { return to != kNone; }
};

// The frames of one picture's visible part, first and last included: its
// motion runs from the first to the last.
struct Visible {
  int64_t first = 0;
  int64_t last = 0;
};

class Timeline {
 public:
  // Null when the show is longer than kMaxDurationMicros.
  static std::optional<Timeline> Plan(const std::vector<PictureTiming>& pictures, const ShowTransitions& show,
                                      FrameRate rate);

  // What each picture lasts, in frames, as without transitions.
  const std::vector<int64_t>& FrameCounts() const { return counts_; }
  int64_t TotalFrames() const { return total_; }
  // Every frame of the show, in order, in spans that do not overlap; a
  // picture whose frames are all skipped (no frame of its own) has none.
  const std::vector<Span>& Spans() const { return spans_; }
  const Visible& VisibleFrames(size_t picture) const { return visible_[picture]; }
  // Where in its motion picture is at frame: 0 at its first visible frame,
  // 1 at its last. frame may be between frames (a second field's time).
  double Progress(size_t picture, double frame) const;

 private:
  std::vector<int64_t> counts_;
  std::vector<Span> spans_;
  std::vector<Visible> visible_;
  int64_t total_ = 0;
};

}  // namespace dravik::show

#endif
