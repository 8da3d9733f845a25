// TIFF files through libtiff (Linux builds).
#ifndef DRAVIK_SHOW_PICTURE_TIFF_READER_H
#define DRAVIK_SHOW_PICTURE_TIFF_READER_H

#include <cstddef>

#include "picture.h"

namespace dravik::show {

// The first page, as stored (its orientation tag not applied): 8- or 16-bit
// RGB, grey, palette, CMYK or YCbCr, with any compression libtiff has.
// Transparent pixels are blended onto background (0x00BBGGRR). Throws
// PictureError.
Picture ReadTiff(const unsigned char* data, size_t size, unsigned background);

}  // namespace dravik::show

#endif
