// The EXIF orientation tag of a JPEG file, read without trusting any byte.
#ifndef DRAVIK_SHOW_PICTURE_EXIF_ORIENTATION_H
#define DRAVIK_SHOW_PICTURE_EXIF_ORIENTATION_H

#include <cstddef>

#include "picture_kind.h"

namespace dravik::show {

// 1..8 as EXIF defines it (1: as stored, 6: turn 90 degrees clockwise to
// show, ...); 1 when the file has no valid tag.
int JpegExifOrientation(const unsigned char* data, size_t size);

// The same for a TIFF structure (the body of an Exif segment after "Exif\0\0").
int TiffOrientation(const unsigned char* data, size_t size);

// The orientation a file of that kind stores: a JPEG's Exif tag, a TIFF's
// own; 1 for the rest (HEIF turns in its container, which its decoder
// follows).
int StoredOrientation(PictureKind kind, const unsigned char* data, size_t size);

}  // namespace dravik::show

#endif
