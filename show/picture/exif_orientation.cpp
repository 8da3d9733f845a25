/*
 * Steps through JPEG, WebP and HEIF Exif wrappers to the TIFF structure inside, or takes a TIFF as
 * it stands, and reads the orientation or capture date from its directories. StoredOrientation and
 * DateTaken choose the route by picture kind, and both use FindJpegExif for JPEG. It returns a
 * range within the caller's bytes, so offsets inside the structure count from its byte-order mark,
 * not from the start of the file. ByteReader refuses reads past the end, and data that fails a
 * check yields 1 or an empty string.
 */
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
    // A directory is a 2-byte entry count followed by 12-byte entries, so entry 2 of a directory
    // at 8 starts at 8 + 2 + 24 = 34. Adding in 64 bits keeps an ifd near 4 GiB from wrapping back
    // into the buffer.
    const uint64_t entry = uint64_t{ifd} + 2 + uint64_t{i} * 12;
    uint32_t tag = 0, type = 0, count = 0, value = 0;
    // A SHORT fills the first two bytes of the 4-byte value field in either byte order, so 16 bits
    // are read: big-endian 00 06 00 00 gives 6, where a 32-bit read would give 0x00060000.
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

bool FindJpegExif(const unsigned char* data, size_t size, size_t& exifOffset, size_t& exifLength) {
  const ByteReader in(data, size, true);
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
  uint64_t offset = 2;
  for (;;) {
    // Fill bytes (0xFF) may come before a marker.
    while (in.Has(offset, 1) && data[offset] == 0xFF && in.Has(offset + 1, 1) && data[offset + 1] == 0xFF) {
      ++offset;
    }
    if (!in.Has(offset, 4) || data[offset] != 0xFF) return false;
    const unsigned marker = data[offset + 1];
    if (marker == 0xDA || marker == 0xD9) return false;  // pixels or the end: no Exif before them
    uint32_t length = 0;
    in.U16(offset + 2, length);
    // The length counts its own two bytes but not the marker's: FF E1 00 10 means 16, so the body
    // has 14 bytes and the next marker is 18 bytes on. Below 2, the subtraction for bodySize would
    // wrap.
    if (length < 2 || !in.Has(offset + 2, length)) return false;
    const uint64_t body = offset + 4;
    const uint64_t bodySize = length - 2;
    if (marker == 0xE1 && bodySize >= sizeof kExifSignature &&
        std::memcmp(data + body, kExifSignature, sizeof kExifSignature) == 0) {
      exifOffset = static_cast<size_t>(body + sizeof kExifSignature);
      exifLength = static_cast<size_t>(bodySize - sizeof kExifSignature);
      return true;
    }
    offset += 2 + length;
  }
}

int JpegExifOrientation(const unsigned char* data, size_t size) {
  size_t offset = 0, length = 0;
  if (!FindJpegExif(data, size, offset, length)) return 1;
  return TiffOrientation(data + offset, length);
}

namespace {

// The value of a tag of the directory at ifd: its offset field's place,
// type and count; false when the directory or the tag is not there.
bool FindTag(const ByteReader& in, uint32_t ifd, uint32_t wanted, uint32_t& type, uint32_t& count,
             uint64_t& field) {
  uint32_t entries = 0;
  if (!in.U16(ifd, entries)) return false;
  for (uint32_t i = 0; i < entries; ++i) {
    const uint64_t entry = uint64_t{ifd} + 2 + uint64_t{i} * 12;
    uint32_t tag = 0;
    // Entries passed on the way overwrite type and count, so they describe the wanted tag only
    // after a true result.
    if (!in.U16(entry, tag) || !in.U16(entry + 2, type) || !in.U32(entry + 4, count)) return false;
    if (tag == wanted) {
      field = entry + 8;
      return true;
    }
  }
  return false;
}

// DateTimeOriginal, else DateTimeDigitized, of the Exif directory of a
// TIFF structure.
std::string TiffDateTaken(const unsigned char* data, size_t size) {
  if (size < 8 || !((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M'))) return {};
  const ByteReader in(data, size, data[0] == 'M');
  uint32_t ifd = 0, type = 0, count = 0, exif = 0;
  uint64_t field = 0;
  if (!in.U32(4, ifd) || !FindTag(in, ifd, 0x8769, type, count, field) || !in.U32(field, exif)) return {};
  for (uint32_t tag : {0x9003u, 0x9004u}) {
    uint32_t at = 0;
    constexpr uint32_t kAscii = 2, kLength = 19;  // "YYYY:MM:DD HH:MM:SS"
    // Nineteen characters cannot fit the 4-byte field, so it holds an offset to them. A count of
    // 20, with the closing NUL, passes too, and the NUL is left off.
    if (FindTag(in, exif, tag, type, count, field) && type == kAscii && count >= kLength &&
        in.U32(field, at) && in.Has(at, kLength)) {
      std::string text(reinterpret_cast<const char*>(data) + at, kLength);
      if (text.find_first_not_of("0123456789: ") == std::string::npos && text != "0000:00:00 00:00:00" &&
          text.find_first_not_of(' ') != std::string::npos) {
        return text;
      }
    }
  }
  return {};
}

// The EXIF chunk of a WebP file.
std::string WebpDateTaken(const unsigned char* data, size_t size) {
  const ByteReader in(data, size);
  uint64_t offset = 12;
  uint32_t length = 0;
  while (in.U32(offset + 4, length) && in.Has(offset + 8, length)) {
    if (std::memcmp(data + offset, "EXIF", 4) == 0) {
      const unsigned char* body = data + offset + 8;
      size_t bodySize = length;
      if (bodySize >= sizeof kExifSignature &&
          std::memcmp(body, kExifSignature, sizeof kExifSignature) == 0) {
        body += sizeof kExifSignature;
        bodySize -= sizeof kExifSignature;
      }
      return TiffDateTaken(body, bodySize);
    }
    // Chunks are padded to an even length that the size leaves out: size 7 advances 8 + 7 + 1 =
    // 16.
    offset += 8 + uint64_t{length} + (length & 1);
  }
  return {};
}

}  // namespace

std::string HeifExifDateTaken(const unsigned char* data, size_t size) {
  const ByteReader in(data, size, true);
  uint32_t skip = 0;
  // skip counts the bytes between its own four and the TIFF header: with 6, the header starts at
  // byte 10. Without this check, size - 4 - skip could wrap.
  if (!in.U32(0, skip) || !in.Has(4, skip)) return {};
  return TiffDateTaken(data + 4 + skip, size - 4 - skip);
}

std::string DateTaken(PictureKind kind, const unsigned char* data, size_t size) {
  size_t offset = 0, length = 0;
  switch (kind) {
    case PictureKind::kJpeg:
      return FindJpegExif(data, size, offset, length) ? TiffDateTaken(data + offset, length) : std::string();
    case PictureKind::kTiff:
      return TiffDateTaken(data, size);
    case PictureKind::kWebp:
      return WebpDateTaken(data, size);
    default:
      return {};
  }
}

int StoredOrientation(PictureKind kind, const unsigned char* data, size_t size) {
  if (kind == PictureKind::kJpeg) return JpegExifOrientation(data, size);
  if (kind == PictureKind::kTiff) return TiffOrientation(data, size);
  return 1;
}

}  // namespace dravik::show
