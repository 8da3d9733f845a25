// What kind of picture a file holds, told by its first bytes.
#ifndef DRAVIK_SHOW_PICTURE_PICTURE_KIND_H
#define DRAVIK_SHOW_PICTURE_PICTURE_KIND_H

#include <cstddef>

namespace dravik::show {

enum class PictureKind {
  kUnknown,
  kBmp,
  kJpeg,
  kPng,
  kWebp,
  kTiff,
  kHeic,
  kAvif
};

// From the first bytes (32 are enough but for HEIF brands, which follow
// the file type box's own size).
PictureKind SniffPicture(const unsigned char* data, size_t size);

// "BMP", "JPEG", "PNG", "WebP", "TIFF", "HEIC", "AVIF".
const char* PictureKindName(PictureKind kind);

// The kinds every build reads, for messages: "BMP, JPEG, PNG, ...".
extern const char kPictureKindsText[];

}  // namespace dravik::show

#endif
