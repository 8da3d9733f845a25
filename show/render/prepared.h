// What a prepared picture holds: the picture and its halvings, 4 bytes a
// pixel (B, G, R, 0, or R, G, B, 0 when rgb is set), the top row first.
#ifndef DRAVIK_SHOW_RENDER_PREPARED_H
#define DRAVIK_SHOW_RENDER_PREPARED_H

#include <cstdint>
#include <memory>
#include <vector>

#include "render.h"
#include "rows.h"

namespace dravik::show::render {

struct Level {
  int width = 0;
  int height = 0;
  std::unique_ptr<uint8_t[]> pixels;  // width x height x 4 bytes, every one written once

  size_t Bytes() const { return static_cast<size_t>(width) * height * kLevelPixelBytes; }
  // Allocates the pixels without clearing them; throws std::bad_alloc.
  void Allocate(int levelWidth, int levelHeight) {
    width = levelWidth;
    height = levelHeight;
    pixels.reset(new uint8_t[Bytes()]);
  }
  uint8_t* Row(int y) { return pixels.get() + static_cast<size_t>(y) * width * kLevelPixelBytes; }
  const uint8_t* Row(int y) const { return pixels.get() + static_cast<size_t>(y) * width * kLevelPixelBytes; }
};

struct PreparedPicture::Data {
  int width = 0;
  int height = 0;
  bool rgb = false;           // the channels' order of every level
  std::vector<Level> levels;  // levels[0] is the picture; each next one halves the last
};

}  // namespace dravik::show::render

#endif
