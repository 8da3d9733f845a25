// Pictures and canvases for the rendering tests.
#ifndef DRAVIK_TESTS_RENDER_RENDER_TEST_UTIL_H
#define DRAVIK_TESTS_RENDER_RENDER_TEST_UTIL_H

#include <cstdint>
#include <random>
#include <vector>

#include "render/render.h"

namespace dravik::show::render::test {

// B,G,R bytes of width x height pixels, bottom row first.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> bgr;

  Image() = default;
  Image(int w, int h, unsigned char fill = 0)
      : width(w), height(h), bgr(static_cast<size_t>(w) * h * 3, fill) {}

  // Pixel (x, y) counted from the top-left corner, as a window sees it.
  unsigned char* At(int x, int y) { return &bgr[(static_cast<size_t>(height - 1 - y) * width + x) * 3]; }
  const unsigned char* At(int x, int y) const {
    return &bgr[(static_cast<size_t>(height - 1 - y) * width + x) * 3];
  }
  PictureView View() const { return {bgr.data(), width, height}; }
  Canvas AsCanvas() { return {bgr.data(), width, height}; }
};

// Every byte random, from a fixed seed.
inline Image NoisyImage(int width, int height, uint32_t seed) {
  Image image(width, height);
  std::mt19937 random(seed);
  for (unsigned char& b : image.bgr) b = static_cast<unsigned char>(random() >> 24);
  return image;
}

// The three bytes of a colour 0x00BBGGRR.
inline std::vector<unsigned char> ColourBytes(uint32_t colour) {
  return {static_cast<unsigned char>(colour >> 16), static_cast<unsigned char>(colour >> 8),
          static_cast<unsigned char>(colour)};
}

}  // namespace dravik::show::render::test

#endif
