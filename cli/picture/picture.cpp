/*
 * Checks a picture's sides against the size limit and allocates its pixels at 3 bytes each,
 * reporting failures as PictureError.
 */
#include "picture.h"

#include <new>

namespace cli {

size_t checked_picture_bytes(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) throw PictureError("the picture has no pixels");
  const uint64_t max_pixels = kMaxPictureBytes / 3;
  // Each side is tested alone first, so that the product in the last test cannot overflow 64 bits.
  if (static_cast<uint64_t>(width) > max_pixels || static_cast<uint64_t>(height) > max_pixels ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > max_pixels) {
    throw PictureError("the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels, more than the 1 GiB limit");
  }
  return static_cast<size_t>(width * height * 3);
}

Picture allocate_picture(int64_t width, int64_t height) {
  const size_t bytes = checked_picture_bytes(width, height);
  Picture picture;
  try {
    picture.bgr.resize(bytes);
  } catch (const std::bad_alloc&) {
    throw PictureError("not enough memory for " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels");
  }
  // The casts lose nothing, as checked_picture_bytes has already bounded both sides.
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  return picture;
}

}  // namespace cli
