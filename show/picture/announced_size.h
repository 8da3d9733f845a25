// The size a picture file announces, read before any decoder sees it, and
// the least number of bytes a file needs to hold a picture of that size.
#ifndef DRAVIK_SHOW_PICTURE_ANNOUNCED_SIZE_H
#define DRAVIK_SHOW_PICTURE_ANNOUNCED_SIZE_H

#include <cstddef>
#include <cstdint>
#include <optional>

#include "picture_kind.h"

namespace dravik::show {

struct AnnouncedSize {
  uint32_t width;
  uint32_t height;
  // The fewest bytes of file that can hold these pixels; 0 when the format
  // gives no such bound (arithmetic coding, run-length bitmaps, ...).
  uint64_t leastFileBytes = 0;
};

// Deflate gives at most 258 bytes for a code of two bits: no stream of
// fewer than rawBytes / 1032 bytes inflates to rawBytes.
uint64_t DeflatedLeastBytes(uint64_t rawBytes);

// Throws PictureError when the size has no pixels, passes the picture limit
// (CheckedPictureBytes), or needs more bytes than the file's fileBytes
// ("kind" names the format in the message, as "PNG"). To be called before
// anything is allocated for the picture.
void CheckAnnouncedSize(const AnnouncedSize& size, uint64_t fileBytes, const char* kind);

// From the PNG header chunk; none when it is not there.
std::optional<AnnouncedSize> PngAnnouncedSize(const unsigned char* data, size_t size);

// From the first JPEG frame header; none when there is none.
std::optional<AnnouncedSize> JpegAnnouncedSize(const unsigned char* data, size_t size);

// From the bitmap header (top-down heights made positive); ReadBmp checks
// the stored rows against the file itself.
std::optional<AnnouncedSize> BmpAnnouncedSize(const unsigned char* data, size_t size);

// From the first chunk: a lossy, lossless or extended (canvas) header.
std::optional<AnnouncedSize> WebpAnnouncedSize(const unsigned char* data, size_t size);

// From the first directory (the first page).
std::optional<AnnouncedSize> TiffAnnouncedSize(const unsigned char* data, size_t size);

// The primary item's size (its ispe property) as shown: sides swapped by a
// quarter turn (irot). For HEIC and AVIF.
std::optional<AnnouncedSize> HeifAnnouncedSize(const unsigned char* data, size_t size);

// Where a HEIF file keeps its Exif item's TIFF structure (file offset and
// length, from its iinf and iloc boxes); none when it has no Exif item in
// the file itself.
struct FilePlace {
  uint64_t offset;
  uint64_t length;
};
std::optional<FilePlace> HeifExifPlace(const unsigned char* data, size_t size);

// The size a file of that kind announces (HEIF's upright, the others' as
// stored); none for kUnknown.
std::optional<AnnouncedSize> AnnouncedSizeOf(PictureKind kind, const unsigned char* data, size_t size);

}  // namespace dravik::show

#endif
