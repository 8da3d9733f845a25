// Pictures through the Windows Imaging Component, with the codecs the
// system has (JPEG, PNG and TIFF always; WebP, HEIC, AVIF with the system's
// extensions).
#ifndef DRAVIK_SHOW_PICTURE_WIC_READER_H
#define DRAVIK_SHOW_PICTURE_WIC_READER_H

#include <cstddef>

#include "picture.h"

namespace dravik::show {

// kind names the format in messages ("JPEG", "PNG", "HEIC", ...). Transparent pixels are
// blended onto background (0x00BBGGRR). Decoded at 1/2, 1/4 or 1/8 of the
// stored size when that still gives the wanted size (may be null).
// Orientation is not applied. Throws PictureError.
Picture ReadWithWic(const unsigned char* data, size_t size, const char* kind, unsigned background,
                    const WantedSize& wanted);

}  // namespace dravik::show

#endif
