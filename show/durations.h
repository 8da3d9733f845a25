// Frame counts from picture durations, without drift over a long show.
#ifndef DRAVIK_SHOW_DURATIONS_H
#define DRAVIK_SHOW_DURATIONS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dravik::show {

// An exact frame rate: num / den frames per second.
struct FrameRate {
  int64_t num;
  int64_t den;
};

constexpr int64_t kMicrosPerSecond = 1000000;
// Longest duration accepted for one picture (about 11.5 days); keeps the
// arithmetic below exact in 64 bits.
constexpr int64_t kMaxDurationMicros = int64_t{1000000} * kMicrosPerSecond;

// "5", "2.5", ".25": non-negative decimal seconds, at most 6 decimals,
// at most kMaxDurationMicros. Returns microseconds.
std::optional<int64_t> ParseSeconds(const std::string& text);

// round(t * rate) for a time in microseconds, halves rounded up.
int64_t FramesAt(int64_t micros, FrameRate rate);

// Frames for each picture: round(T_i * rate) - round(T_{i-1} * rate), where
// T_i is the end time of picture i. Null when the whole show is longer than
// kMaxDurationMicros.
std::optional<std::vector<int64_t>> FrameCounts(const std::vector<int64_t>& durationsMicros, FrameRate rate);

}  // namespace dravik::show

#endif
