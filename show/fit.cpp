/*
 * Decides whether a picture is resampled for the frame, and to what size. PlanFit handles
 * stretching and centering itself and leaves the rest to the library's letterbox rule; NeededSize
 * derives from the same plan how far a decoder may reduce.
 */
#include "fit.h"

#include <algorithm>
#include <cmath>

#include "dravik_c.h"

namespace dravik::show {
namespace {

// The library's rule, so that every door fits alike.
Size LetterboxSize(Size picture, Size frame, double pixelAspect) {
  Size fitted{};
  if (dravik_letterbox_size(picture.width, picture.height, frame.width, frame.height, pixelAspect,
                            &fitted.width, &fitted.height) != DRAVIK_OK) {
    // When the library refuses the sizes, each side is limited on its own, so the shape may
    // change. The frame must be at least 1 x 1 for the clamp.
    return {std::clamp(picture.width, 1, frame.width), std::clamp(picture.height, 1, frame.height)};
  }
  return fitted;
}

bool FitsInside(Size picture, Size frame) {
  return picture.width <= frame.width && picture.height <= frame.height;
}

}  // namespace

FitPlan PlanFit(Size picture, Size frame, FitMode mode, double pixelAspect) {
  switch (mode) {
    case FitMode::kStretch:
      if (picture == frame || !FitsInside(picture, frame)) return {false, picture};
      return {true, frame};
    case FitMode::kCenter: {
      // Unscaled on the screen: only the pixel shape is allowed for.
      const Size shown{static_cast<int>(std::lround(picture.width / pixelAspect)), picture.height};
      // A very narrow picture can round to a width of 0 and is letterboxed as well.
      if (!FitsInside(shown, frame) || shown.width < 1) {
        return {true, LetterboxSize(picture, frame, pixelAspect)};
      }
      if (shown == picture) return {false, picture};
      return {true, shown};
    }
    case FitMode::kLetterbox:
      break;
  }
  const Size target = LetterboxSize(picture, frame, pixelAspect);
  if (target == picture) return {false, picture};
  return {true, target};
}

Size NeededSize(Size picture, Size frame, FitMode mode, double pixelAspect) {
  // Enlarging adds no detail, so a picture inside the frame is needed at its own size, not the
  // frame's.
  if (mode == FitMode::kStretch) return FitsInside(picture, frame) ? picture : frame;
  const FitPlan plan = PlanFit(picture, frame, mode, pixelAspect);
  return plan.resample ? plan.target : picture;
}

}  // namespace dravik::show
