/*
 * Reads decimal seconds into whole microseconds and shares out frames among pictures, in integers
 * throughout. FrameCounts rounds running end times through FramesAt, so rounding errors do not add
 * up.
 */
#include "durations.h"

#include <cctype>

namespace dravik::show {
namespace {

// Decimals of a second that a microsecond count holds.
constexpr int kDecimals = 6;
static_assert(kMicrosPerSecond == 1000000, "six decimals of a second are microseconds");

}  // namespace

std::optional<int64_t> ParseSeconds(const std::string& text) {
  int64_t whole = 0;
  int64_t fraction = 0;
  int fractionDigits = 0;
  bool seenPoint = false;
  bool seenDigit = false;
  for (char c : text) {
    if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      seenDigit = true;
      if (seenPoint) {
        if (++fractionDigits > kDecimals) return std::nullopt;
        fraction = fraction * 10 + (c - '0');
      } else {
        whole = whole * 10 + (c - '0');
        // Checked at each digit, so a long number is refused before whole can overflow.
        if (whole > kMaxDurationMicros / kMicrosPerSecond) return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
  }
  if (!seenDigit) return std::nullopt;
  // Pads the fraction to six digits: "2.5" leaves 5, which becomes 500000.
  for (int i = fractionDigits; i < kDecimals; ++i) fraction *= 10;
  const int64_t micros = whole * kMicrosPerSecond + fraction;
  if (micros > kMaxDurationMicros) return std::nullopt;
  return micros;
}

int64_t FramesAt(int64_t micros, FrameRate rate) {
  // Exact: micros <= total of the show, rate.num <= 10^6 (ShowSpec asks it of the caller).
  const int64_t scale = rate.den * kMicrosPerSecond;
  // Adding half the divisor rounds halves up: 20000 microseconds at 25/1 is half a frame, 2000000
  // / 2000000 = 1.
  return (2 * micros * rate.num + scale) / (2 * scale);
}

std::optional<std::vector<int64_t>> FrameCounts(const std::vector<int64_t>& durationsMicros, FrameRate rate) {
  std::vector<int64_t> counts;
  counts.reserve(durationsMicros.size());
  int64_t end = 0;
  int64_t framesBefore = 0;
  for (int64_t duration : durationsMicros) {
    end += duration;
    if (duration < 0 || end > kMaxDurationMicros) return std::nullopt;
    const int64_t framesAfter = FramesAt(end, rate);
    // Three pictures of 0.5 s at 25/1 end at frames 13, 25 and 38, so they get 13, 12 and 13.
    counts.push_back(framesAfter - framesBefore);
    framesBefore = framesAfter;
  }
  return counts;
}

}  // namespace dravik::show
