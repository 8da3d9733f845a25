// What a picture file says of itself, read from its first bytes only.
#ifndef DRAVIK_SHOW_PICTURE_PICTURE_HEADER_H
#define DRAVIK_SHOW_PICTURE_PICTURE_HEADER_H

#include <string>

#include "picture_kind.h"

namespace dravik::show {

struct PictureHeader {
  PictureKind kind = PictureKind::kUnknown;
  // Upright: as the picture is shown, its orientation applied.
  int width = 0;
  int height = 0;
  std::string dateTaken;  // as Exif writes it ("2024:07:14 18:03:59"); empty when not said
};

// Reads no more of the file than its header needs (a few kilobytes as a
// rule). Throws PictureError for a file that cannot be opened, is no
// picture of a kind this build reads, announces no size or one past the
// 1 GiB limit. The pixels are not looked at.
// With readDate, a HEIF file's Exif item is read where it lies, for its
// date taken (other kinds hold theirs in their first bytes).
PictureHeader ReadPictureHeader(const std::string& path, bool readDate = false);

}  // namespace dravik::show

#endif
