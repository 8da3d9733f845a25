/*
 * Reads the values of the motion and transition settings. A caller asks IsMotionSetting about a
 * key, then lets ApplyMotionSetting parse the value and store it in a MotionSettings. What is
 * wrong comes back as text, not as an exception, so that the caller can put the option's name in
 * front, as Parser::Option does.
 */
#include "motion_options.h"

#include <cstdlib>
#include <optional>

#include "picture_entry.h"
#include "show/durations.h"

namespace cli {
namespace {

using dravik::show::MotionSettings;

// Each name here needs its branch in ApplyMotionSetting; without one, a key that IsMotionSetting
// accepts would be answered with "not a setting".
const char* const kSettings[] = {"crossfade", "fade-in", "fade-out",   "motion",          "curve",
                                 "start",     "end",     "transition", "transition-time", "softness",
                                 "bands",     "luma",    "invert",     "dip-colour"};

// "#RRGGBB" as 0x00BBGGRR.
std::optional<unsigned> ParseColour(const std::string& text) {
  const std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  if (hex.size() != 6) return std::nullopt;
  unsigned rgb = 0;
  for (char c : hex) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    rgb = rgb * 16 + static_cast<unsigned>(digit);
  }
  // Swaps red and blue: #FF8000 is read as 0xFF8000 and returned as 0x0080FF.
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// A decimal from 0 to 1, as 0.02.
std::optional<double> ParseFraction(const std::string& text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  bool digit = false;
  bool point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  // The loop lets through only digits and one point, so strtod gets no sign, exponent or "nan".
  // ".5" and "1." pass, a lone "." has no digit and is refused here.
  if (!digit) return std::nullopt;
  const double value = std::strtod(text.c_str(), nullptr);
  if (value > 1) return std::nullopt;
  return value;
}

}  // namespace

bool IsMotionSetting(const std::string& key) {
  for (const char* setting : kSettings) {
    if (key == setting) return true;
  }
  return false;
}

std::string ApplyMotionSetting(const std::string& key, const std::string& value, MotionSettings& settings) {
  namespace show = dravik::show;
  if (key == "crossfade" || key == "fade-in" || key == "fade-out" || key == "transition-time") {
    const auto micros = show::ParseSeconds(value);
    if (!micros) {
      const std::string limit = SecondsLimit(value);
      return limit.empty() ? "give seconds, as 1 or 0.5" : limit;
    }
    if (key == "crossfade") settings.crossfadeMicros = micros;
    if (key == "fade-in") settings.fadeInMicros = micros;
    if (key == "fade-out") settings.fadeOutMicros = micros;
    if (key == "transition-time") settings.transitionMicros = micros;
  } else if (key == "transition") {
    // Assigned before it is checked, so a refused value leaves the field empty; a caller that gets
    // a text back must not go on with these settings. Softness, dip-colour, motion and curve work
    // the same way.
    settings.transition = show::ParseTransition(value);
    if (!settings.transition) return "give one of the transitions --help lists, as wipe-left or random";
  } else if (key == "softness") {
    settings.softness = ParseFraction(value);
    if (!settings.softness) return "give a fraction of the frame width from 0 to 1, as 0.02";
  } else if (key == "bands") {
    char* end = nullptr;
    // An empty or signed value counts as 0 and leaves end null. The range test below must
    // therefore come before *end is read. "10x" gives 10 and is refused for the x.
    const long bands =
        value.empty() || value[0] == '-' || value[0] == '+' ? 0 : std::strtol(value.c_str(), &end, 10);
    if (bands < 1 || bands > show::kMaxBands || *end != '\0')
      return "give a whole number of slats from 1 to 1000, as 10";
    settings.bands = static_cast<int>(bands);
  } else if (key == "luma") {
    if (value.empty()) return "give a grey PNG or BMP picture";
    // Only the path is kept; the picture is not opened here.
    settings.lumaPath = value;
  } else if (key == "invert") {
    if (value != "yes" && value != "no") return "give yes or no";
    settings.invert = value == "yes";
  } else if (key == "dip-colour") {
    settings.dipColour = ParseColour(value);
    if (!settings.dipColour) return "give a colour as #RRGGBB";
  } else if (key == "motion") {
    settings.preset = show::ParsePreset(value);
    if (!settings.preset) return "give zoom-in, zoom-out, pan, auto or none";
  } else if (key == "curve") {
    settings.curve = show::ParseCurve(value);
    if (!settings.curve) return "give linear, smooth or delayed";
  } else if (key == "start" || key == "end") {
    auto window = show::ParseWindow(value);
    if (!window) {
      return "give a window as PERCENT%[@ANCHOR] (60%@top-left, 80%@30%,50%), fill[@ANCHOR] or "
             "WIDTHxHEIGHT+X+Y in picture pixels";
    }
    (key == "start" ? settings.start : settings.end) = window;
  } else {
    return "not a setting";
  }
  return {};
}

}  // namespace cli
