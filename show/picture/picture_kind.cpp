/*
 * Tells a picture's kind by comparing its first bytes with fixed signatures, the HEIF family last
 * because it needs its list of brands weighed. The kind found here also picks the name used in
 * error messages.
 */
#include "picture_kind.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "bmp_reader.h"
#include "byte_reader.h"

namespace dravik::show {
namespace {

// The count is passed in because some signatures hold a zero byte, where a string length would
// stop short.
bool Starts(const unsigned char* data, size_t size, const char* text, size_t count) {
  return size >= count && std::memcmp(data, text, count) == 0;
}

// The caller must make sure that four bytes can be read at brand.
bool IsBrand(const unsigned char* brand, const char* const* list, size_t count) {
  return std::any_of(list, list + count, [&](const char* b) { return std::memcmp(brand, b, 4) == 0; });
}

// The brands of a file type box: AVIF when its major brand says so, or
// when it names AV1 and not HEVC; HEIC for HEVC or a plain HEIF.
PictureKind HeifBrand(const unsigned char* data, size_t size) {
  static const char* const kHevc[] = {"heic", "heix", "heim", "heis", "hevc", "hevx"};
  static const char* const kAv1[] = {"avif", "avis"};
  static const char* const kPlain[] = {"mif1", "msf1"};
  const ByteReader in(data, size, true);
  uint32_t boxSize = 0;
  // The box must reach past its size, type, major brand and minor version, 16 bytes in all. This
  // also refuses the format's special sizes 0 and 1. The bounds checks come before the comparison,
  // which reads bytes 4 to 7.
  if (!in.U32(0, boxSize) || !in.Has(4, 8) || std::memcmp(data + 4, "ftyp", 4) != 0 || boxSize < 16) {
    return PictureKind::kUnknown;
  }
  if (IsBrand(data + 8, kAv1, 2)) return PictureKind::kAvif;
  bool hevc = IsBrand(data + 8, kHevc, 6), av1 = false, plain = IsBrand(data + 8, kPlain, 2);
  // The scan stays inside both the box and the bytes given, so brands beyond a short read go
  // unseen.
  const size_t end = std::min<size_t>(boxSize, size);
  for (size_t at = 16; at + 4 <= end; at += 4) {  // the compatible brands, after the minor version
    hevc = hevc || IsBrand(data + at, kHevc, 6);
    av1 = av1 || IsBrand(data + at, kAv1, 2);
    plain = plain || IsBrand(data + at, kPlain, 2);
  }
  // HEVC wins over AV1, and both over a plain brand, whatever their order in the list. A 24-byte
  // box with major brand mif1 and avif at offset 16 sets plain and av1, and so is AVIF.
  if (hevc) return PictureKind::kHeic;
  if (av1) return PictureKind::kAvif;
  return plain ? PictureKind::kHeic : PictureKind::kUnknown;
}

}  // namespace

const char kPictureKindsText[] = "BMP, JPEG, PNG, WebP, TIFF, HEIC or AVIF";

PictureKind SniffPicture(const unsigned char* data, size_t size) {
  if (LooksLikeBmp(data, size)) return PictureKind::kBmp;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return PictureKind::kJpeg;
  if (Starts(data, size, "\x89PNG\r\n\x1A\n", 8)) return PictureKind::kPng;
  if (size >= 12 && Starts(data, size, "RIFF", 4) && std::memcmp(data + 8, "WEBP", 4) == 0) {
    return PictureKind::kWebp;
  }
  if (Starts(data, size, "II*\0", 4) || Starts(data, size, "MM\0*", 4) || Starts(data, size, "II+\0", 4) ||
      Starts(data, size, "MM\0+", 4)) {
    return PictureKind::kTiff;
  }
  return HeifBrand(data, size);
}

const char* PictureKindName(PictureKind kind) {
  switch (kind) {
    case PictureKind::kBmp:
      return "BMP";
    case PictureKind::kJpeg:
      return "JPEG";
    case PictureKind::kPng:
      return "PNG";
    case PictureKind::kWebp:
      return "WebP";
    case PictureKind::kTiff:
      return "TIFF";
    case PictureKind::kHeic:
      return "HEIC";
    case PictureKind::kAvif:
      return "AVIF";
    case PictureKind::kUnknown:
      break;
  }
  return "picture";
}

}  // namespace dravik::show
