// WebP files through libwebp (Linux builds).
#ifndef DRAVIK_SHOW_PICTURE_WEBP_READER_H
#define DRAVIK_SHOW_PICTURE_WEBP_READER_H

#include <cstddef>

#include "picture.h"

namespace dravik::show {

// Lossy or lossless; of an animation, the first frame. Transparent pixels
// are blended onto background (0x00BBGGRR). Throws PictureError.
Picture ReadWebp(const unsigned char* data, size_t size, unsigned background);

}  // namespace dravik::show

#endif
