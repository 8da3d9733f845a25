/*
 * Reads the width and height that a PNG, JPEG or BMP header states, without decoding pixels. Each
 * function gives no value when the bytes it needs are absent. The numbers are passed on as found,
 * zero included, so range checks are left to the caller.
 */
#include "announced_size.h"

#include <cstring>

#include "byte_reader.h"

namespace cli {

std::optional<AnnouncedSize> png_announced_size(const unsigned char* data, size_t size) {
  const ByteReader in(data, size, true);
  uint32_t width = 0, height = 0;
  // The 8 signature bytes and a 4-byte chunk length come before the chunk type at 12. The has test
  // must stay first, since memcmp does no bounds check.
  if (!in.has(12, 4) || std::memcmp(data + 12, "IHDR", 4) != 0 || !in.u32(16, width) || !in.u32(20, height)) {
    return std::nullopt;
  }
  return AnnouncedSize{width, height};
}

std::optional<AnnouncedSize> jpeg_announced_size(const unsigned char* data, size_t size) {
  const ByteReader in(data, size, true);
  uint64_t offset = 2;
  while (in.has(offset, 4) && data[offset] == 0xFF) {
    const unsigned marker = data[offset + 1];
    if (marker == 0xFF) {  // a fill byte
      ++offset;
      continue;
    }
    // At the end of the image or the start of its scan, no frame header has been met, so there is
    // no size to give.
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;
    uint32_t length = 0, height = 0, width = 0;
    in.u16(offset + 2, length);
    // Frame headers: C0 to CF, except DHT (C4), JPG (C8) and DAC (CC).
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      // After the marker and length (2 bytes each) comes one byte of sample precision, then height
      // before width.
      if (!in.u16(offset + 5, height) || !in.u16(offset + 7, width)) return std::nullopt;
      return AnnouncedSize{width, height};
    }
    if (length < 2) return std::nullopt;
    // The length counts its own two bytes but not the marker: a segment at 2 with length 16 is
    // followed by one at 20.
    offset += 2 + length;
  }
  return std::nullopt;
}

std::optional<AnnouncedSize> bmp_announced_size(const unsigned char* data, size_t size) {
  const ByteReader in(data, size);
  uint32_t header_size = 0, width = 0, height = 0;
  if (!in.u32(14, header_size)) return std::nullopt;
  // The 12-byte header holds 16-bit sides; the longer ones hold signed 32-bit sides.
  if (header_size == 12) {
    if (!in.u16(18, width) || !in.u16(20, height)) return std::nullopt;
    return AnnouncedSize{width, height};
  }
  if (!in.u32(18, width) || !in.u32(22, height)) return std::nullopt;
  // A negative height marks rows stored from the top, so -480 means 480. Widening to 64 bits first
  // lets even -2147483648 be negated without overflow.
  const int64_t signed_width = static_cast<int32_t>(width), signed_height = static_cast<int32_t>(height);
  return AnnouncedSize{static_cast<uint32_t>(signed_width < 0 ? -signed_width : signed_width),
                       static_cast<uint32_t>(signed_height < 0 ? -signed_height : signed_height)};
}

}  // namespace cli
