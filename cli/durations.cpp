/*
 * Reads decimal seconds as whole microseconds and shares out frames among pictures, in integers
 * throughout. Frame counts come from rounded positions on the show's time line, so rounding errors
 * do not add up from picture to picture.
 */
#include "durations.h"

#include <cctype>

namespace cli {

std::optional<int64_t> parse_seconds(const std::string& text) {
  int64_t whole = 0;
  int64_t fraction = 0;
  int fraction_digits = 0;
  bool seen_point = false;
  bool seen_digit = false;
  for (char c : text) {
    if (c == '.' && !seen_point) {
      seen_point = true;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      seen_digit = true;
      if (seen_point) {
        if (++fraction_digits > 6) return std::nullopt;
        fraction = fraction * 10 + (c - '0');
      } else {
        whole = whole * 10 + (c - '0');
        // Tested after each digit, so a long run of digits is refused before whole can overflow.
        if (whole > kMaxDurationMicros / kMicrosPerSecond) return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
  }
  // Refuses an empty text and a lone point; "5." and ".5" both pass.
  if (!seen_digit) return std::nullopt;
  // Scales the fraction to six digits: "2.5" has 5 here, which becomes 500000, for 2500000 in all.
  for (int i = fraction_digits; i < 6; ++i) fraction *= 10;
  const int64_t micros = whole * kMicrosPerSecond + fraction;
  if (micros > kMaxDurationMicros) return std::nullopt;
  return micros;
}

int64_t frames_at(int64_t micros, FrameRate rate) {
  // Exact: micros <= total of the show, rate.num <= 10^6 (options enforce it).
  const int64_t scale = rate.den * kMicrosPerSecond;
  return (2 * micros * rate.num + scale) / (2 * scale);
}

std::optional<std::vector<int64_t>> frame_counts(const std::vector<int64_t>& durations_micros,
                                                 FrameRate rate) {
  std::vector<int64_t> counts;
  counts.reserve(durations_micros.size());
  int64_t end = 0;
  int64_t frames_before = 0;
  for (int64_t duration : durations_micros) {
    end += duration;
    if (duration < 0 || end > kMaxDurationMicros) return std::nullopt;
    const int64_t frames_after = frames_at(end, rate);
    // At 25 frames per second, three pictures of 0.1 s end at 2.5, 5 and 7.5 frames, rounded to 3,
    // 5 and 8, so they get 3, 2 and 3 frames.
    counts.push_back(frames_after - frames_before);
    frames_before = frames_after;
  }
  return counts;
}

}  // namespace cli
