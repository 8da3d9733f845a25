/*
 * Maps transitions to and from their text names through one table, and picks a pseudo-random one
 * for a change of picture. Parsing, naming, listing and the random pick all walk that table, so
 * its order is also the listing order and decides what a seed yields. Nothing is remembered
 * between calls: the caller hands the previous pick back in to avoid a repeat.
 */
#include "transition.h"

#include <iterator>

namespace dravik::show {
namespace {

struct Named {
  Transition transition;
  const char* name;
};

// Adding, removing or moving a row changes what RandomTransition gives for an existing seed, since
// it indexes what is left of this table.
const Named kNames[] = {
    {Transition::kFade, "fade"},
    {Transition::kWipeLeft, "wipe-left"},
    {Transition::kWipeRight, "wipe-right"},
    {Transition::kWipeUp, "wipe-up"},
    {Transition::kWipeDown, "wipe-down"},
    {Transition::kWipeTopLeft, "wipe-top-left"},
    {Transition::kWipeTopRight, "wipe-top-right"},
    {Transition::kWipeBottomLeft, "wipe-bottom-left"},
    {Transition::kWipeBottomRight, "wipe-bottom-right"},
    {Transition::kBarnOpenVertical, "barn-open-vertical"},
    {Transition::kBarnCloseVertical, "barn-close-vertical"},
    {Transition::kBarnOpenHorizontal, "barn-open-horizontal"},
    {Transition::kBarnCloseHorizontal, "barn-close-horizontal"},
    {Transition::kCircleOpen, "circle-open"},
    {Transition::kCircleClose, "circle-close"},
    {Transition::kRectOpen, "rect-open"},
    {Transition::kRectClose, "rect-close"},
    {Transition::kClock, "clock"},
    {Transition::kClockCounter, "clock-counter"},
    {Transition::kBlindsHorizontal, "blinds-horizontal"},
    {Transition::kBlindsVertical, "blinds-vertical"},
    {Transition::kChecker, "checker"},
    {Transition::kDissolve, "dissolve"},
    {Transition::kDip, "dip"},
    {Transition::kSlideLeft, "slide-left"},
    {Transition::kSlideRight, "slide-right"},
    {Transition::kSlideUp, "slide-up"},
    {Transition::kSlideDown, "slide-down"},
    {Transition::kPushLeft, "push-left"},
    {Transition::kPushRight, "push-right"},
    {Transition::kPushUp, "push-up"},
    {Transition::kPushDown, "push-down"},
    {Transition::kZoom, "zoom"},
    {Transition::kLuma, "luma"},
    {Transition::kRandom, "random"},
};

// Spreads nearby inputs, such as successive change numbers, over all 64 bits. The addition comes
// first because the shifts and multiplications alone would turn 0 into 0.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

std::optional<Transition> ParseTransition(const std::string& name) {
  for (const Named& named : kNames) {
    if (name == named.name) return named.transition;
  }
  return std::nullopt;
}

const char* TransitionName(Transition transition) {
  for (const Named& named : kNames) {
    if (named.transition == transition) return named.name;
  }
  // A value with no row in the table still gets a usable name, so callers never see null.
  return "fade";
}

std::vector<std::string> TransitionNames() {
  std::vector<std::string> names;
  for (const Named& named : kNames) names.emplace_back(named.name);
  return names;
}

bool IsMasked(Transition transition) {
  // Relies on the enum's order: a new masked transition must stand between kWipeLeft and
  // kDissolve, or be named here as kLuma is.
  return (transition >= Transition::kWipeLeft && transition <= Transition::kDissolve) ||
         transition == Transition::kLuma;
}

Transition RandomTransition(uint32_t seed, int change, std::optional<Transition> before) {
  std::vector<Transition> choices;
  for (const Named& named : kNames) {
    const Transition t = named.transition;
    // An empty before equals no transition, so the first change drops nothing more.
    if (t != Transition::kFade && t != Transition::kLuma && t != Transition::kRandom && t != before) {
      choices.push_back(t);
    }
  }
  // Seed and change fill separate halves: seed 1 and change 2 give 0x100000002. The cast to 32
  // bits keeps a negative change from sign-extending into the seed's half.
  const uint64_t r = Mix((uint64_t{seed} << 32) ^ static_cast<uint32_t>(change));
  // The 35 rows less the three barred leave 32 choices, or 31 once before is removed, so the
  // divisor is never 0.
  return choices[static_cast<size_t>(r % choices.size())];
}

}  // namespace dravik::show
