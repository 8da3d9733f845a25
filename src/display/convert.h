// The three families over the row functions: pairs of rows top-down or
// bottom-up, and the doubled frame. Arguments are checked by the caller.
#ifndef DRAVIK_DISPLAY_CONVERT_H
#define DRAVIK_DISPLAY_CONVERT_H

#include <cstdint>

#include "display/rows.h"

namespace dravik::display {

struct Planes {
  const uint8_t* y;
  int yStep;
  const uint8_t* u;
  int uStep;
  const uint8_t* v;
  int vStep;
  int width;
  int height;
};

struct Destination {
  uint8_t* pixels;
  int step;
};

// width x height pixels; bottomUp writes the last row at `dst.pixels`.
void ConvertPairs(const Rows& rows, Format format, const Planes& src, Destination dst, bool bottomUp);

// 2 x width by 2 x height pixels, top row first, interpolated.
void ConvertDoubled(const Rows& rows, Format format, const Planes& src, Destination dst);

}  // namespace dravik::display

#endif
