// A grey picture at 16 bits, for the order of a luma transition.
#ifndef DRAVIK_SHOW_PICTURE_GREY_MAP_H
#define DRAVIK_SHOW_PICTURE_GREY_MAP_H

#include <cstdint>
#include <string>
#include <vector>

#include "picture.h"

namespace dravik::show {

// width x height values 0 to 65535, the top row first.
struct GreyMap {
  int width = 0;
  int height = 0;
  std::vector<uint16_t> values;
};

// The grey of red, green and blue at 16 bits: 0.299, 0.587, 0.114 in
// 1/65536, rounded; grey pixels keep their value.
inline uint16_t GreyOf(uint32_t red, uint32_t green, uint32_t blue) {
  return static_cast<uint16_t>((red * 19595 + green * 38470 + blue * 7471 + 32768) >> 16);
}

// A PNG (16-bit samples kept) or BMP file; colours become their grey,
// transparency is ignored. Throws PictureError.
GreyMap ReadGreyMap(const std::string& path);

}  // namespace dravik::show

#endif
