// What a prepared picture holds: the picture and its halvings, 4 bytes a
// pixel (B, G, R, 0), the top row first.
#ifndef DRAVIK_SHOW_RENDER_PREPARED_H
#define DRAVIK_SHOW_RENDER_PREPARED_H

#include <cstdint>
#include <vector>

#include "render.h"

namespace dravik::show::render {

struct Level {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width x height x 4 bytes

  const uint8_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * width * 4; }
};

struct PreparedPicture::Data {
  int width = 0;
  int height = 0;
  std::vector<Level> levels;  // levels[0] is the picture; each next one halves the last
};

}  // namespace dravik::show::render

#endif
