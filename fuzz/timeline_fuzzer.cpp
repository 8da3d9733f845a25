// The show's frame plan and windows on arbitrary settings: spans cover every
// frame once, in order, each picture keeps its frame count, blend weights
// stay within [0, 1], and windows that parse resolve to finite rectangles
// that move along finite paths.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "show/motion.h"
#include "show/timeline.h"

namespace {

using namespace dravik::show;

// Both checks draw their settings from this one shared cursor, so the order of the reads decides
// what each input byte means. Take reads big-endian and stops quietly at the end of the data: with
// one byte 0x12 left, Take(2) gives 0x12, and after that every call gives 0.
struct Bytes {
  const uint8_t* data;
  size_t size;
  uint32_t Take(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count && size > 0; ++i, ++data, --size) value = value << 8 | *data;
    return value;
  }
};

// Unlike assert, this still aborts in builds that define NDEBUG.
void Check(bool condition) {
  if (!condition) std::abort();
}

// Up to about 65 s in steps of a millisecond.
int64_t Micros(Bytes& in) {
  return static_cast<int64_t>(in.Take(2)) * 1000;
}

void CheckPlan(Bytes& in) {
  static const FrameRate kRates[] = {{25, 1}, {30000, 1001}, {24000, 1000}, {1000000, 1000}, {1, 1}};
  const FrameRate rate = kRates[in.Take(1) % 5];
  // Braces evaluate their initializers left to right, which fixes which bytes fill which member.
  ShowTransitions show{Micros(in), Micros(in), Micros(in)};
  std::vector<PictureTiming> pictures(1 + in.Take(1) % 16);
  for (PictureTiming& picture : pictures) {
    picture.durationMicros = Micros(in);
    const uint32_t set = in.Take(1);
    // A clear bit leaves the member at its default and consumes no input: set = 5 reads a
    // crossfade, then a fade-out.
    if (set & 1) picture.crossfadeMicros = Micros(in);
    if (set & 2) picture.fadeInMicros = Micros(in);
    if (set & 4) picture.fadeOutMicros = Micros(in);
  }
  const auto timeline = Timeline::Plan(pictures, show, rate);
  Check(timeline.has_value());
  std::vector<int64_t> durations;
  for (const PictureTiming& picture : pictures) durations.push_back(picture.durationMicros);
  // The expected counts come from the durations alone, so no transition may lengthen or shorten a
  // picture.
  Check(timeline->FrameCounts() == *FrameCounts(durations, rate));
  const int count = static_cast<int>(pictures.size());
  int64_t next = 0;
  for (const Span& span : timeline->Spans()) {
    // Spans are half-open; a gap, an overlap or an empty span aborts here.
    Check(span.begin == next && span.begin < span.end);
    Check(span.from >= kBackground && span.from < count);
    if (span.Blends()) {
      Check(span.to >= kBackground && span.to < count && span.steps > 0);
      // The last frame shown is end - 1. With origin 10 and steps 4, a blend may cover frames 10
      // to 14.
      Check(span.begin - span.origin >= 0 && span.end - 1 - span.origin <= span.steps);
      if (span.from != kBackground && span.to != kBackground) {
        // Between two pictures both end points are excluded: the same numbers allow only frames 11
        // to 13.
        Check(span.to == span.from + 1 && span.begin > span.origin && span.end - span.origin <= span.steps);
      }
    }
    next = span.end;
  }
  Check(next == timeline->TotalFrames());
  for (int i = 0; i < count; ++i) {
    const Visible v = timeline->VisibleFrames(i);
    Check(v.first >= 0 && v.last < timeline->TotalFrames() + 1);
    for (int64_t f : {v.first, v.last, (v.first + v.last) / 2}) {
      const double u = timeline->Progress(i, f);
      Check(u >= 0 && u <= 1);
    }
  }
}

void CheckWindows(Bytes& in) {
  const int width = 1 + static_cast<int>(in.Take(2) % 8000);
  const int height = 1 + static_cast<int>(in.Take(2) % 8000);
  const double aspect = 0.25 + (in.Take(1) % 64) / 16.0;
  // An odd byte goes to the second text: 7 bytes split into 3 and 4.
  const size_t split = in.size / 2;
  const std::string first(reinterpret_cast<const char*>(in.data), split);
  const std::string second(reinterpret_cast<const char*>(in.data + split), in.size - split);
  MotionSpec spec;
  // Preset, curve and the last arguments of PlanMotion reuse the sizes, leaving the remaining
  // bytes to the window texts.
  spec.preset = static_cast<Preset>(width % 5);
  spec.curve = static_cast<Curve>(height % 3);
  spec.start = ParseWindow(first);
  spec.end = ParseWindow(second);
  const MotionPath path = PlanMotion(spec, width, height, aspect, width % 2, (height % 100) / 4.0);
  for (double u : {0.0, 0.37, 0.5, 1.0}) {
    const Window w = path.At(u);
    // A NaN side already fails the > 0 test; isfinite also rejects infinity.
    Check(std::isfinite(w.x) && std::isfinite(w.y) && w.width > 0 && w.height > 0 && std::isfinite(w.width) &&
          std::isfinite(w.height));
  }
}

}  // namespace

// Empty input reads as 0 and so takes the plan branch.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in{data, size};
  if (in.Take(1) % 2 == 0) {
    CheckPlan(in);
  } else {
    CheckWindows(in);
  }
  return 0;
}
