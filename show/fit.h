// Where a picture goes in the frame: the size it is scaled to, if any.
#ifndef DRAVIK_SHOW_FIT_H
#define DRAVIK_SHOW_FIT_H

#include "geometry.h"

namespace dravik::show {

enum class FitMode {
  kLetterbox,
  kCenter,
  kStretch
};

struct FitPlan {
  bool resample;  // false: hand the picture to the writer as it is
  Size target;    // size to resample to; rounded up to a multiple of 4, its
                  // width stays inside the frame
};

// frame.width is a multiple of 4 (the writer's frame). pixelAspect is the
// width of a frame pixel over its height on the screen (1 for square pixels).
// Letterbox: the largest size inside the frame that keeps the picture's
// shape on the screen. Center: the picture unscaled on the screen (its width
// scaled for the pixel shape only) when that fits, otherwise letterboxed
// down. Stretch: the whole frame for a picture smaller than it; the
// writer stretches larger ones itself.
FitPlan PlanFit(Size picture, Size frame, FitMode mode, double pixelAspect);

// The smallest size a decoder may reduce the picture to without losing
// detail for this fit.
Size NeededSize(Size picture, Size frame, FitMode mode, double pixelAspect);

}  // namespace dravik::show

#endif
