// JPEG through libjpeg(-turbo).
#ifndef DRAVIK_SHOW_PICTURE_JPEG_READER_H
#define DRAVIK_SHOW_PICTURE_JPEG_READER_H

#include <cstddef>
#include <functional>

#include "../fit.h"
#include "picture.h"

namespace dravik::show {

// Decodes at 1/2, 1/4 or 1/8 scale when that still gives the wanted size.
// Throws PictureError for a truncated or corrupt file.
Picture ReadJpeg(const unsigned char* data, size_t size, const WantedSize& wanted);

}  // namespace dravik::show

#endif
