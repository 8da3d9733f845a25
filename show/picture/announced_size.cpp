#include "announced_size.h"

#include <cstring>

#include "byte_reader.h"

namespace dravik::show {

std::optional<AnnouncedSize> PngAnnouncedSize(const unsigned char* data, size_t size) {
  const ByteReader in(data, size, true);
  uint32_t width = 0, height = 0;
  if (!in.Has(12, 4) || std::memcmp(data + 12, "IHDR", 4) != 0 || !in.U32(16, width) || !in.U32(20, height)) {
    return std::nullopt;
  }
  return AnnouncedSize{width, height};
}

std::optional<AnnouncedSize> JpegAnnouncedSize(const unsigned char* data, size_t size) {
  const ByteReader in(data, size, true);
  uint64_t offset = 2;
  while (in.Has(offset, 4) && data[offset] == 0xFF) {
    const unsigned marker = data[offset + 1];
    if (marker == 0xFF) {  // a fill byte
      ++offset;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;
    uint32_t length = 0, height = 0, width = 0;
    in.U16(offset + 2, length);
    // Frame headers: C0 to CF, except DHT (C4), JPG (C8) and DAC (CC).
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (!in.U16(offset + 5, height) || !in.U16(offset + 7, width)) return std::nullopt;
      return AnnouncedSize{width, height};
    }
    if (length < 2) return std::nullopt;
    offset += 2 + length;
  }
  return std::nullopt;
}

std::optional<AnnouncedSize> BmpAnnouncedSize(const unsigned char* data, size_t size) {
  const ByteReader in(data, size);
  uint32_t headerSize = 0, width = 0, height = 0;
  if (!in.U32(14, headerSize)) return std::nullopt;
  if (headerSize == 12) {
    if (!in.U16(18, width) || !in.U16(20, height)) return std::nullopt;
    return AnnouncedSize{width, height};
  }
  if (!in.U32(18, width) || !in.U32(22, height)) return std::nullopt;
  const int64_t signedWidth = static_cast<int32_t>(width), signedHeight = static_cast<int32_t>(height);
  return AnnouncedSize{static_cast<uint32_t>(signedWidth < 0 ? -signedWidth : signedWidth),
                       static_cast<uint32_t>(signedHeight < 0 ? -signedHeight : signedHeight)};
}

}  // namespace dravik::show
