// The size a JPEG or PNG file announces, read before any decoder sees it.
#ifndef DRAVIK_SHOW_PICTURE_ANNOUNCED_SIZE_H
#define DRAVIK_SHOW_PICTURE_ANNOUNCED_SIZE_H

#include <cstddef>
#include <cstdint>
#include <optional>

namespace dravik::show {

struct AnnouncedSize {
  uint32_t width;
  uint32_t height;
};

// From the PNG header chunk; none when it is not there.
std::optional<AnnouncedSize> PngAnnouncedSize(const unsigned char* data, size_t size);

// From the first JPEG frame header; none when there is none.
std::optional<AnnouncedSize> JpegAnnouncedSize(const unsigned char* data, size_t size);

// From the bitmap header (top-down heights made positive).
std::optional<AnnouncedSize> BmpAnnouncedSize(const unsigned char* data, size_t size);

}  // namespace dravik::show

#endif
