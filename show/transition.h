// Transitions by name, and how each change of picture resolves the settings
// of its list line and of the whole show.
#ifndef DRAVIK_SHOW_TRANSITION_H
#define DRAVIK_SHOW_TRANSITION_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dravik::show {

enum class Transition {
  kFade,  // the crossfade
  kWipeLeft,
  kWipeRight,
  kWipeUp,
  kWipeDown,
  kWipeTopLeft,
  kWipeTopRight,
  kWipeBottomLeft,
  kWipeBottomRight,
  kBarnOpenVertical,
  kBarnCloseVertical,
  kBarnOpenHorizontal,
  kBarnCloseHorizontal,
  kCircleOpen,
  kCircleClose,
  kRectOpen,
  kRectClose,
  kClock,
  kClockCounter,
  kBlindsHorizontal,
  kBlindsVertical,
  kChecker,
  kDissolve,
  kDip,        // through a colour
  kSlideLeft,  // the next picture slides in over the current one
  kSlideRight,
  kSlideUp,
  kSlideDown,
  kPushLeft,  // both move
  kPushRight,
  kPushUp,
  kPushDown,
  kZoom,  // the current picture zooms into the next
  kLuma,  // a grey picture's order
  kRandom
};

// "wipe-left" and the like; null for a name that is none.
std::optional<Transition> ParseTransition(const std::string& name);
const char* TransitionName(Transition transition);
// Every name, in the order above.
std::vector<std::string> TransitionNames();

// A threshold map's transition (wipes to dissolve, and luma).
bool IsMasked(Transition transition);

// The soft band's default width: a fraction of the frame width.
constexpr double kDefaultSoftness = 0.02;
// Slats of the blinds, unless a band count is given.
constexpr int kDefaultBands = 10;
constexpr int kMaxBands = 1000;
// A transition named without a time lasts this long.
constexpr int64_t kDefaultTransitionMicros = 1000000;

// What a change of picture does, every setting resolved.
struct Change {
  Transition transition = Transition::kFade;
  double softness = kDefaultSoftness;
  int bands = kDefaultBands;  // of the blinds
  std::string lumaPath;       // for kLuma
  bool invert = false;
  unsigned dipColour = 0;  // 0x00BBGGRR
  uint32_t seed = 0;       // of a dissolve
};

// The transitions of `random` for each change in turn, from a seed: never
// luma, fade or random, never the same twice in a row, the same on every
// build.
Transition RandomTransition(uint32_t seed, int change, std::optional<Transition> before);

}  // namespace dravik::show

#endif
