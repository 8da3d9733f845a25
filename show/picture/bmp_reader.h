// Windows bitmaps: 1, 4, 8, 24 and 32 bits, bottom-up or top-down.
#ifndef DRAVIK_SHOW_PICTURE_BMP_READER_H
#define DRAVIK_SHOW_PICTURE_BMP_READER_H

#include <cstddef>

#include "picture.h"

namespace dravik::show {

bool LooksLikeBmp(const unsigned char* data, size_t size);

// Throws PictureError for a file that is truncated, corrupt or of a kind
// not read here (compressed or 16-bit bitmaps).
Picture ReadBmp(const unsigned char* data, size_t size);

}  // namespace dravik::show

#endif
