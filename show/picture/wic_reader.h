// JPEG and PNG through the Windows Imaging Component.
#ifndef DRAVIK_SHOW_PICTURE_WIC_READER_H
#define DRAVIK_SHOW_PICTURE_WIC_READER_H

#include <cstddef>

#include "picture.h"

namespace dravik::show {

// kind names the format in messages ("JPEG", "PNG"). Transparent pixels are
// blended onto background (0x00BBGGRR). Orientation is not applied. Throws
// PictureError.
Picture ReadWithWic(const unsigned char* data, size_t size, const char* kind, unsigned background);

}  // namespace dravik::show

#endif
