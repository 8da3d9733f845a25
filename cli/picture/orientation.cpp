/*
 * Turns and mirrors a picture according to its Exif orientation. For each output pixel the source
 * pixel is worked out and copied into a new buffer. Orientations 5 to 8 exchange width and height,
 * and values outside 2 to 8 return the picture untouched.
 */
#include "orientation.h"

#include <cstring>

namespace cli {

bool orientation_swaps_sides(int orientation) {
  return orientation >= 5 && orientation <= 8;
}

Picture apply_orientation(Picture picture, int orientation) {
  if (orientation < 2 || orientation > 8) return picture;
  const int64_t w = picture.width, h = picture.height;
  const bool swap = orientation_swaps_sides(orientation);
  const int64_t out_w = swap ? h : w, out_h = swap ? w : h;
  Picture out;
  out.width = static_cast<int>(out_w);
  out.height = static_cast<int>(out_h);
  out.bgr.resize(picture.bgr.size());
  // Coordinates count from the top left; rows are stored bottom row first.
  for (int64_t y = 0; y < out_h; ++y) {
    // Row y from the top is stored at out_h - 1 - y, so with 4 rows the top one is row 3. Rows are
    // packed at 3 bytes a pixel, without padding.
    unsigned char* target = out.bgr.data() + (out_h - 1 - y) * out_w * 3;
    for (int64_t x = 0; x < out_w; ++x, target += 3) {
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
        // A quarter turn clockwise: for a stored 4 x 3 picture, output (0, 0) comes from (0, 2),
        // the bottom left corner.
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

}  // namespace cli
