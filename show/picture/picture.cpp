/*
 * Guards and makes the pixel memory of decoded pictures, and flattens pixels with alpha onto one
 * background colour. The size check runs before each allocation here, so the byte count can
 * neither overflow nor pass the limit.
 */
#include "picture.h"

#include <new>

namespace dravik::show {

size_t CheckedPictureBytes(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) throw PictureError("the picture has no pixels");
  const uint64_t maxPixels = kMaxPictureBytes / 3;
  // Each side is tested alone first: with both at most 357913941, the product fits 64 bits and the
  // sides fit the int fields.
  if (static_cast<uint64_t>(width) > maxPixels || static_cast<uint64_t>(height) > maxPixels ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > maxPixels) {
    throw PictureError("the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels, more than the 1 GiB limit");
  }
  return static_cast<size_t>(width * height * 3);
}

Picture AllocatePicture(int64_t width, int64_t height) {
  const size_t bytes = CheckedPictureBytes(width, height);
  Picture picture;
  try {
    picture.bgr.resize(bytes);
  } catch (const std::bad_alloc&) {
    throw PictureMemoryError("not enough memory for " + std::to_string(width) + " x " +
                             std::to_string(height) + " pixels");
  }
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  return picture;
}

void BlendOntoBackground(const unsigned char* bgra, size_t count, unsigned background, unsigned char* bgr) {
  // The background holds blue in its high byte, while the pixels start with blue: 0x00FF8000 gives
  // blue 255, green 128, red 0.
  const unsigned blue = (background >> 16) & 0xFF, green = (background >> 8) & 0xFF, red = background & 0xFF;
  for (size_t i = 0; i < count; ++i, bgra += 4, bgr += 3) {
    bgr[0] = BlendChannel(bgra[0], bgra[3], blue);
    bgr[1] = BlendChannel(bgra[1], bgra[3], green);
    bgr[2] = BlendChannel(bgra[2], bgra[3], red);
  }
}

}  // namespace dravik::show
