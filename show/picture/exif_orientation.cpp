#include "exif_orientation.h"

#include <cstdint>
#include <cstring>

#include "byte_reader.h"

namespace dravik::show {
namespace {

constexpr uint32_t kOrientationTag = 0x0112;
constexpr uint32_t kShortType = 3;
constexpr unsigned char kExifSignature[6] = {'E', 'x', 'i', 'f', 0, 0};

}  // namespace

int TiffOrientation(const unsigned char* data, size_t size) {
  if (size < 8) return 1;
  bool bigEndian;
  if (data[0] == 'I' && data[1] == 'I') {
    bigEndian = false;
  } else if (data[0] == 'M' && data[1] == 'M') {
    bigEndian = true;
  } else {
    return 1;
  }
  const ByteReader in(data, size, bigEndian);
  uint32_t magic = 0, ifd = 0, entries = 0;
  if (!in.U16(2, magic) || magic != 42 || !in.U32(4, ifd) || !in.U16(ifd, entries)) return 1;
  for (uint32_t i = 0; i < entries; ++i) {
    const uint64_t entry = uint64_t{ifd} + 2 + uint64_t{i} * 12;
    uint32_t tag = 0, type = 0, count = 0, value = 0;
    if (!in.U16(entry, tag) || !in.U16(entry + 2, type) || !in.U32(entry + 4, count) ||
        !in.U16(entry + 8, value)) {
      return 1;
    }
    if (tag != kOrientationTag) continue;
    if (type != kShortType || count != 1 || value < 1 || value > 8) return 1;
    return static_cast<int>(value);
  }
  return 1;
}

int JpegExifOrientation(const unsigned char* data, size_t size) {
  const ByteReader in(data, size, true);
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return 1;
  uint64_t offset = 2;
  for (;;) {
    // Fill bytes (0xFF) may come before a marker.
    while (in.Has(offset, 1) && data[offset] == 0xFF && in.Has(offset + 1, 1) && data[offset + 1] == 0xFF) {
      ++offset;
    }
    if (!in.Has(offset, 4) || data[offset] != 0xFF) return 1;
    const unsigned marker = data[offset + 1];
    if (marker == 0xDA || marker == 0xD9) return 1;  // pixels or the end: no Exif before them
    uint32_t length = 0;
    in.U16(offset + 2, length);
    if (length < 2 || !in.Has(offset + 2, length)) return 1;
    const uint64_t body = offset + 4;
    const uint64_t bodySize = length - 2;
    if (marker == 0xE1 && bodySize >= sizeof kExifSignature &&
        std::memcmp(data + body, kExifSignature, sizeof kExifSignature) == 0) {
      return TiffOrientation(data + body + sizeof kExifSignature, bodySize - sizeof kExifSignature);
    }
    offset += 2 + length;
  }
}

int StoredOrientation(PictureKind kind, const unsigned char* data, size_t size) {
  if (kind == PictureKind::kJpeg) return JpegExifOrientation(data, size);
  if (kind == PictureKind::kTiff) return TiffOrientation(data, size);
  return 1;
}

}  // namespace dravik::show
