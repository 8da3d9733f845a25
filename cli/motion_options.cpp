#include "motion_options.h"

#include "picture_entry.h"
#include "show/durations.h"

namespace cli {
namespace {

using dravik::show::MotionSettings;

const char* const kSettings[] = {"crossfade", "fade-in", "fade-out", "motion", "curve", "start", "end"};

}  // namespace

bool IsMotionSetting(const std::string& key) {
  for (const char* setting : kSettings) {
    if (key == setting) return true;
  }
  return false;
}

std::string ApplyMotionSetting(const std::string& key, const std::string& value, MotionSettings& settings) {
  namespace show = dravik::show;
  if (key == "crossfade" || key == "fade-in" || key == "fade-out") {
    const auto micros = show::ParseSeconds(value);
    if (!micros) {
      const std::string limit = SecondsLimit(value);
      return limit.empty() ? "give seconds, as 1 or 0.5" : limit;
    }
    if (key == "crossfade") settings.crossfadeMicros = micros;
    if (key == "fade-in") settings.fadeInMicros = micros;
    if (key == "fade-out") settings.fadeOutMicros = micros;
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
