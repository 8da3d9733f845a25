// The letterbox fit: the one rule the dravik program and every other door
// use to fit a picture into a frame with its shape kept.
#include <algorithm>
#include <cmath>

#include "capi/guard.h"
#include "dravik_c.h"

extern "C" {

DRAVIK_C_API int32_t DRAVIK_CALL dravik_letterbox_size(int32_t width, int32_t height, int32_t frame_width,
                                                       int32_t frame_height, double pixel_aspect,
                                                       int32_t* fitted_width, int32_t* fitted_height) {
  if (fitted_width == nullptr || fitted_height == nullptr) return DRAVIK_ERROR_ARGUMENT;
  if (width <= 0 || height <= 0 || frame_width < 4 || frame_height <= 0 || !(pixel_aspect > 0) ||
      !std::isfinite(pixel_aspect)) {
    return DRAVIK_ERROR_REFUSED;
  }
  return dravik::capi::GuardedCode([&]() -> int32_t {
    const double shownWidth = width / pixel_aspect;  // in frame pixels
    const double scale = std::min(frame_width / shownWidth, static_cast<double>(frame_height) / height);
    const double w = std::clamp(shownWidth * scale, 1.0, static_cast<double>(frame_width));
    const double h = std::clamp(height * scale, 1.0, static_cast<double>(frame_height));
    int32_t fittedWidth = static_cast<int32_t>(std::lround(w));
    // The resampler rounds the width up to a multiple of 4; never past the frame.
    if ((int64_t{fittedWidth} + 3) / 4 * 4 > frame_width) fittedWidth = frame_width / 4 * 4;
    *fitted_width = fittedWidth;
    *fitted_height = static_cast<int32_t>(std::lround(h));
    return DRAVIK_OK;
  });
}

}  // extern "C"
