// Reads any supported picture file, upright, in the writer's layout.
#ifndef DRAVIK_SHOW_PICTURE_LOAD_PICTURE_H
#define DRAVIK_SHOW_PICTURE_LOAD_PICTURE_H

#include <cstdint>
#include <functional>
#include <string>

#include "../fit.h"
#include "picture.h"

namespace dravik::show {

struct LoadRequest {
  unsigned background = 0;  // 0x00BBGGRR, behind transparent pixels
  // Given the upright size, the smallest size worth decoding (may be null).
  std::function<Size(Size upright)> wanted;
  // Told the bytes about to be taken, before the file is read (its size)
  // and before it is decoded (its pixels as the file announces them); may
  // wait for memory to be free (may be null).
  std::function<void(uint64_t bytes)> makeRoom;
  // Asked while the file is read; true ends the read (may be null).
  std::function<bool()> cancelled;
};

// BMP, JPEG, PNG, WebP, TIFF, HEIC or AVIF, told apart by their first
// bytes; the orientation of JPEG's Exif, TIFF's tag and HEIF's container
// applied. Throws PictureError.
Picture LoadPicture(const std::string& path, const LoadRequest& request);

}  // namespace dravik::show

#endif
