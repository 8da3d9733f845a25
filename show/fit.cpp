#include "fit.h"

#include <algorithm>
#include <cmath>

namespace dravik::show {
namespace {

Size LetterboxSize(Size picture, Size frame, double pixelAspect) {
  const double shownWidth = picture.width / pixelAspect;  // in frame pixels
  const double scale = std::min(frame.width / shownWidth, static_cast<double>(frame.height) / picture.height);
  int width = static_cast<int>(std::lround(shownWidth * scale));
  int height = static_cast<int>(std::lround(picture.height * scale));
  width = std::clamp(width, 1, frame.width);
  height = std::clamp(height, 1, frame.height);
  // The resampler rounds the width up to a multiple of 4; never past the frame.
  if ((width + 3) / 4 * 4 > frame.width) width = frame.width / 4 * 4;
  return {width, height};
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
  if (mode == FitMode::kStretch) return FitsInside(picture, frame) ? picture : frame;
  const FitPlan plan = PlanFit(picture, frame, mode, pixelAspect);
  return plan.resample ? plan.target : picture;
}

}  // namespace dravik::show
