// The EXIF orientation tag of a JPEG file, read without trusting any byte.
#ifndef DRAVIK_SHOW_PICTURE_EXIF_ORIENTATION_H
#define DRAVIK_SHOW_PICTURE_EXIF_ORIENTATION_H

#include <cstddef>
#include <string>

#include "picture_kind.h"

namespace dravik::show {

// 1..8 as EXIF defines it (1: as stored, 6: turn 90 degrees clockwise to
// show, ...); 1 when the file has no valid tag.
int JpegExifOrientation(const unsigned char* data, size_t size);

// The same for a TIFF structure (the body of an Exif segment after "Exif\0\0").
int TiffOrientation(const unsigned char* data, size_t size);

// Where the TIFF structure of a JPEG's Exif segment lies (after
// "Exif\0\0"); false when it has none before its pixels.
bool FindJpegExif(const unsigned char* data, size_t size, size_t& offset, size_t& length);

// When the picture was taken, as Exif writes it ("2024:07:14 18:03:59"),
// from a JPEG's Exif segment, a TIFF's own directories or a WebP's EXIF
// chunk; empty when the file does not say.
std::string DateTaken(PictureKind kind, const unsigned char* data, size_t size);

// The same from the body of a HEIF Exif item: the offset of its TIFF
// header, then the header.
std::string HeifExifDateTaken(const unsigned char* data, size_t size);

// The orientation a file of that kind stores: a JPEG's Exif tag, a TIFF's
// own; 1 for the rest (HEIF turns in its container, which its decoder
// follows).
int StoredOrientation(PictureKind kind, const unsigned char* data, size_t size);

}  // namespace dravik::show

#endif
