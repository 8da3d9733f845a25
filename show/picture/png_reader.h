// PNG through libpng: any bit depth, palette, grey, alpha flattened.
#ifndef DRAVIK_SHOW_PICTURE_PNG_READER_H
#define DRAVIK_SHOW_PICTURE_PNG_READER_H

#include <cstddef>

#include "picture.h"

namespace dravik::show {

// background is 0x00BBGGRR; transparent pixels are blended onto it. Throws
// PictureError for a truncated or corrupt file.
Picture ReadPng(const unsigned char* data, size_t size, unsigned background);

}  // namespace dravik::show

#endif
