// HEIC and AVIF files through libheif (Linux builds).
#ifndef DRAVIK_SHOW_PICTURE_HEIF_READER_H
#define DRAVIK_SHOW_PICTURE_HEIF_READER_H

#include <cstddef>
#include <cstdint>
#include <functional>

#include "picture.h"

namespace dravik::show {

// The primary image, turned and mirrored as the file says (HEIF keeps its
// orientation in the container, not in Exif). kind names the format in
// messages ("HEIC", "AVIF"). Transparent pixels are blended onto background
// (0x00BBGGRR). makeRoom (may be null) is told the decoded picture's bytes
// before decoding, once the size has been checked. Throws PictureError.
Picture ReadHeif(const unsigned char* data, size_t size, const char* kind, unsigned background,
                 const std::function<void(uint64_t bytes)>& makeRoom);

}  // namespace dravik::show

#endif
