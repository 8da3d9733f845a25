/*
 * Splits a picture argument into a path and an optional duration. ParsePictureArgument hands the
 * text after the last '@' to ParseDuration, which returns microseconds, returns none when that
 * text belongs to the file name, or throws. SecondsLimit only words the refusal, so it runs after
 * ParseSeconds has turned the text down.
 */
#include "picture_entry.h"

#include <cctype>

#include "show/durations.h"

namespace cli {
namespace {

// A dot followed by digits alone is no extension, so "7.1234567" goes on to be refused as a
// duration, while "5.jpg" is a name.
bool ReadsAsName(const std::string& text) {
  if (text.find_first_of("/\\") != std::string::npos) return true;
  const size_t dot = text.find_last_of('.');
  if (dot == std::string::npos) return false;
  for (size_t i = dot + 1; i < text.size(); ++i) {
    if (std::isalpha(static_cast<unsigned char>(text[i]))) return true;
  }
  return false;
}

}  // namespace

std::string SecondsLimit(const std::string& text) {
  const size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
  const auto digits = [](const std::string& part) {
    for (char c : part) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
  };
  if (whole.empty() && fraction.empty()) return {};
  if (!digits(whole) || !digits(fraction)) return {};
  int decimals = 0;
  // Each tenfold step of the unit is one decimal: 1000000 microseconds to the second give 6.
  for (int64_t unit = dravik::show::kMicrosPerSecond; unit > 1; unit /= 10) ++decimals;
  if (fraction.size() > static_cast<size_t>(decimals))
    return "at most " + std::to_string(decimals) + " decimals";
  return "at most " + std::to_string(dravik::show::kMaxDurationMicros / dravik::show::kMicrosPerSecond) +
         " seconds";
}

std::optional<int64_t> ParseDuration(const std::string& text, const std::string& where) {
  if (const auto micros = dravik::show::ParseSeconds(text)) {
    if (*micros == 0) throw DurationError(where + ": a picture must last more than 0 seconds");
    return micros;
  }
  if (ReadsAsName(text)) return std::nullopt;
  const std::string limit = SecondsLimit(text);
  if (!limit.empty()) throw DurationError(where + ": '" + text + "' is not a duration: " + limit);
  throw DurationError(where + ": '" + text + "' is not a duration: give seconds, more than 0, as 5 or 2.5");
}

PictureEntry ParsePictureArgument(const std::string& text) {
  const size_t at = text.rfind('@');
  // An '@' in first place has no path before it, so "@3" is itself the path.
  if (at != std::string::npos && at > 0) {
    if (auto micros = ParseDuration(text.substr(at + 1), text)) {
      PictureEntry entry;
      entry.path = text.substr(0, at);
      entry.durationMicros = micros;
      return entry;
    }
  }
  PictureEntry entry;
  entry.path = text;
  return entry;
}

}  // namespace cli
