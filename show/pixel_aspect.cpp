/*
 * Gets a frame's sample aspect from the library and turns it into a plain width factor.
 */
#include "pixel_aspect.h"

#include "dravik_c.h"

namespace dravik::show {

SampleAspect SampleAspectFor(long displayWidth, long displayHeight, Size frame) {
  dravik_stream_format format{};
  format.width = frame.width;
  format.height = frame.height;
  if (dravik_stream_format_fill(&format, nullptr, static_cast<int32_t>(displayWidth),
                                static_cast<int32_t>(displayHeight)) != DRAVIK_OK) {
    return {};
  }
  return {format.aspect_numerator, format.aspect_denominator};
}

double PixelAspect(SampleAspect aspect) {
  // 0:0, left by a failed fill, counts as square; the test also prevents dividing by zero.
  if (aspect.num <= 0 || aspect.den <= 0) return 1.0;
  return static_cast<double>(aspect.num) / aspect.den;
}

}  // namespace dravik::show
