/*
 * Works out whether a picture has to be resampled for the frame, and to what size. plan_fit picks
 * by mode and takes its shrunken or letterboxed sizes from letterbox_size; needed_size builds on
 * that plan.
 */
#include "fit.h"

#include <algorithm>
#include <cmath>

namespace cli {
namespace {

Size letterbox_size(Size picture, Size frame, double pixel_aspect) {
  const double shown_width = picture.width / pixel_aspect;  // in frame pixels
  // The tighter side decides: 4000 x 3000 in a 1920 x 1080 frame with square pixels has ratios
  // 0.48 and 0.36, giving 1440 x 1080.
  const double scale =
      std::min(frame.width / shown_width, static_cast<double>(frame.height) / picture.height);
  int width = static_cast<int>(std::lround(shown_width * scale));
  int height = static_cast<int>(std::lround(picture.height * scale));
  // A very flat or narrow picture can round to 0 on one side, hence the lower bound of 1.
  width = std::clamp(width, 1, frame.width);
  height = std::clamp(height, 1, frame.height);
  // The resampler rounds the width up to a multiple of 4; never past the frame.
  if ((width + 3) / 4 * 4 > frame.width) width = frame.width / 4 * 4;
  return {width, height};
}

bool fits_inside(Size picture, Size frame) {
  return picture.width <= frame.width && picture.height <= frame.height;
}

}  // namespace

FitPlan plan_fit(Size picture, Size frame, FitMode mode, double pixel_aspect) {
  switch (mode) {
    case FitMode::Stretch:
      if (picture == frame || !fits_inside(picture, frame)) return {false, picture};
      return {true, frame};
    case FitMode::Center:
      // Center leaves a picture that fits at its own size and only ever shrinks.
      if (fits_inside(picture, frame)) return {false, picture};
      return {true, letterbox_size(picture, frame, pixel_aspect)};
    case FitMode::Letterbox:
      break;
  }
  const Size target = letterbox_size(picture, frame, pixel_aspect);
  if (target == picture) return {false, picture};
  return {true, target};
}

Size needed_size(Size picture, Size frame, FitMode mode, double pixel_aspect) {
  if (mode == FitMode::Stretch) return fits_inside(picture, frame) ? picture : frame;
  const FitPlan plan = plan_fit(picture, frame, mode, pixel_aspect);
  return plan.resample ? plan.target : picture;
}

}  // namespace cli
