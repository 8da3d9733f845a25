#include "picture_entry.h"

#include <cctype>

#include "show/durations.h"

namespace cli {
namespace {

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

std::optional<int64_t> ParseDuration(const std::string& text, const std::string& where) {
  if (const auto micros = dravik::show::ParseSeconds(text)) {
    if (*micros == 0) throw DurationError(where + ": a picture must last more than 0 seconds");
    return micros;
  }
  if (ReadsAsName(text)) return std::nullopt;
  throw DurationError(where + ": '" + text + "' is not a duration: give seconds, more than 0, as 5 or 2.5");
}

PictureEntry ParsePictureArgument(const std::string& text) {
  const size_t at = text.rfind('@');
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
