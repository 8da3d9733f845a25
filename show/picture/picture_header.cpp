/*
 * Reads a growing part of the file, 64 KiB, then 1 MiB, then 1 GiB, until it finds the picture's
 * size there. Each pass starts over: it tells the kind, finds and checks the size, then applies
 * the orientation and looks for the date. A HEIF date can lie past the part read and may cost one
 * more read.
 */
#include "picture_header.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "announced_size.h"
#include "exif_orientation.h"
#include "file_bytes.h"
#include "orientation.h"
#include "picture.h"

namespace dravik::show {

namespace {

std::string HeifDate(const std::string& path, const std::vector<unsigned char>& bytes, bool readDate) {
  const auto place = HeifExifPlace(bytes.data(), bytes.size());
  // No Exif item, or one over 1 MiB, means an empty date rather than an error, so the header is
  // still returned.
  if (!place || place->length > (uint64_t{1} << 20)) return {};
  // The length is compared with what remains after the offset, as adding the two could wrap
  // around.
  if (place->offset <= bytes.size() && place->length <= bytes.size() - place->offset) {
    return HeifExifDateTaken(bytes.data() + place->offset, static_cast<size_t>(place->length));
  }
  // With the offset capped at 1 GiB and the length at 1 MiB, the sums below cannot overflow.
  if (!readDate || place->offset > (uint64_t{1} << 30)) return {};
  uint64_t fileBytes = 0;
  const auto more = ReadFileStart(path, static_cast<size_t>(place->offset + place->length), fileBytes);
  if (place->offset + place->length > more.size()) return {};
  return HeifExifDateTaken(more.data() + place->offset, static_cast<size_t>(place->length));
}

}  // namespace

PictureHeader ReadPictureHeader(const std::string& path, bool readDate) {
  // Headers sit at the start as a rule; a large Exif segment, or a HEIF
  // file with its pixels first, needs more.
  for (size_t limit : {size_t{64} << 10, size_t{1} << 20, size_t{1} << 30}) {
    uint64_t fileBytes = 0;
    const std::vector<unsigned char> bytes = ReadFileStart(path, limit, fileBytes);
    PictureHeader header;
    header.kind = SniffPicture(bytes.data(), bytes.size());
    if (header.kind == PictureKind::kUnknown) {
      throw PictureError(std::string("not a ") + kPictureKindsText + " picture");
    }
    const std::optional<AnnouncedSize> size = AnnouncedSizeOf(header.kind, bytes.data(), bytes.size());
    if (!size) {
      // A missing size is an error only once the whole file has been read; until then the next,
      // larger limit is tried.
      if (bytes.size() < fileBytes) continue;
      throw PictureError(std::string("corrupt ") + PictureKindName(header.kind) + ": no picture size in it");
    }
    CheckAnnouncedSize(*size, fileBytes, PictureKindName(header.kind));
    const int orientation = StoredOrientation(header.kind, bytes.data(), bytes.size());
    const bool swap = OrientationSwapsSides(orientation);
    header.width = static_cast<int>(swap ? size->height : size->width);
    header.height = static_cast<int>(swap ? size->width : size->height);
    header.dateTaken = header.kind == PictureKind::kHeic || header.kind == PictureKind::kAvif
                           ? HeifDate(path, bytes, readDate)
                           : DateTaken(header.kind, bytes.data(), bytes.size());
    return header;
  }
  throw PictureError("the file is larger than 1 GiB");
}

}  // namespace dravik::show
