/*
 * Finds the Exif orientation, 1 to 8, of a JPEG. The segments are walked up to the first one with
 * the Exif signature, and the TIFF data inside it is searched for the orientation tag in its first
 * directory. Missing or malformed data gives 1, which leaves the picture as stored, so bad
 * metadata does not stop a picture from loading.
 */
#include "exif_orientation.h"

#include <cstdint>
#include <cstring>

#include "byte_reader.h"

namespace cli {
namespace {

constexpr uint32_t kOrientationTag = 0x0112;
constexpr uint32_t kShortType = 3;
constexpr unsigned char kExifSignature[6] = {'E', 'x', 'i', 'f', 0, 0};

}  // namespace

// Offsets inside the TIFF data count from its byte order mark, so data must point exactly there.
int tiff_orientation(const unsigned char* data, size_t size) {
  if (size < 8) return 1;
  bool big_endian;
  if (data[0] == 'I' && data[1] == 'I') {
    big_endian = false;
  } else if (data[0] == 'M' && data[1] == 'M') {
    big_endian = true;
  } else {
    return 1;
  }
  const ByteReader in(data, size, big_endian);
  uint32_t magic = 0, ifd = 0, entries = 0;
  if (!in.u16(2, magic) || magic != 42 || !in.u32(4, ifd) || !in.u16(ifd, entries)) return 1;
  for (uint32_t i = 0; i < entries; ++i) {
    // A 2-byte count precedes the 12-byte entries: with the directory at 8, entry 1 starts at 8 +
    // 2 + 12 = 22. The sum is 64-bit so that a huge ifd cannot wrap back into the buffer.
    const uint64_t entry = uint64_t{ifd} + 2 + uint64_t{i} * 12;
    uint32_t tag = 0, type = 0, count = 0, value = 0;
    if (!in.u16(entry, tag) || !in.u16(entry + 2, type) || !in.u32(entry + 4, count) ||
        !in.u16(entry + 8, value)) {
      return 1;
    }
    if (tag != kOrientationTag) continue;
    // A single SHORT sits in the first two bytes of the 4-byte value field, in either byte order,
    // which is why a u16 at entry + 8 reads it.
    if (type != kShortType || count != 1 || value < 1 || value > 8) return 1;
    return static_cast<int>(value);
  }
  return 1;
}

int jpeg_exif_orientation(const unsigned char* data, size_t size) {
  const ByteReader in(data, size, true);
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return 1;
  uint64_t offset = 2;
  for (;;) {
    // Fill bytes (0xFF) may come before a marker.
    while (in.has(offset, 1) && data[offset] == 0xFF && in.has(offset + 1, 1) && data[offset + 1] == 0xFF) {
      ++offset;
    }
    if (!in.has(offset, 4) || data[offset] != 0xFF) return 1;
    const unsigned marker = data[offset + 1];
    if (marker == 0xDA || marker == 0xD9) return 1;  // pixels or the end: no Exif before them
    uint32_t length = 0;
    in.u16(offset + 2, length);
    // The length includes its own two bytes. This test keeps body_size from going below zero and
    // the whole segment inside the buffer.
    if (length < 2 || !in.has(offset + 2, length)) return 1;
    const uint64_t body = offset + 4;
    const uint64_t body_size = length - 2;
    // E1 segments also carry other data, such as XMP, so the signature decides. The size is
    // compared first so that memcmp stays within the segment.
    if (marker == 0xE1 && body_size >= sizeof kExifSignature &&
        std::memcmp(data + body, kExifSignature, sizeof kExifSignature) == 0) {
      return tiff_orientation(data + body + sizeof kExifSignature, body_size - sizeof kExifSignature);
    }
    // With length at least 2, each step moves at least 4 bytes on, so the loop ends.
    offset += 2 + length;
  }
}

}  // namespace cli
