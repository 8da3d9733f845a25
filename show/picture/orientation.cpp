/*
 * Turns a decoded picture upright by building a second one and filling each of its pixels from the
 * source pixel that belongs there. The side-swapping test sets the output size here, and lets
 * callers swap sizes before or without decoding.
 */
#include "orientation.h"

#include <cstring>

namespace dravik::show {

bool OrientationSwapsSides(int orientation) {
  return orientation >= 5 && orientation <= 8;
}

Picture ApplyOrientation(Picture picture, int orientation) {
  if (orientation < 2 || orientation > 8) return picture;
  const int64_t w = picture.width, h = picture.height;
  const bool swap = OrientationSwapsSides(orientation);
  const int64_t outW = swap ? h : w, outH = swap ? w : h;
  Picture out;
  out.width = static_cast<int>(outW);
  out.height = static_cast<int>(outH);
  out.bgr.resize(picture.bgr.size());
  // Coordinates count from the top left; rows are stored bottom row first.
  for (int64_t y = 0; y < outH; ++y) {
    unsigned char* target = out.bgr.data() + (outH - 1 - y) * outW * 3;
    for (int64_t x = 0; x < outW; ++x, target += 3) {
      int64_t sx = x, sy = y;
      switch (orientation) {
        case 2:
          sx = w - 1 - x;
          break;
        case 3:
          sx = w - 1 - x;
          sy = h - 1 - y;
          break;
        case 4:
          sy = h - 1 - y;
          break;
        case 5:
          sx = y;
          sy = x;
          break;
        // A quarter turn clockwise. For a source 3 wide and 2 high, the output is 2 x 3 and its
        // top left pixel reads sx = 0, sy = 1: the source's bottom left, at byte 0 of its
        // bottom-up rows.
        case 6:
          sx = y;
          sy = h - 1 - x;
          break;
        case 7:
          sx = w - 1 - y;
          sy = h - 1 - x;
          break;
        case 8:
          sx = w - 1 - y;
          sy = x;
          break;
      }
      std::memcpy(target, picture.bgr.data() + ((h - 1 - sy) * w + sx) * 3, 3);
    }
  }
  return out;
}

}  // namespace dravik::show
