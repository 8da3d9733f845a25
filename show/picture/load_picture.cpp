#include "load_picture.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "announced_size.h"
#include "bmp_reader.h"
#include "exif_orientation.h"
#include "file_bytes.h"
#include "orientation.h"
#include "picture_kind.h"
#ifdef _WIN32
#  include "jpeg_scan_check.h"
#  include "wic_reader.h"
#else
#  include "heif_reader.h"
#  include "jpeg_reader.h"
#  include "png_reader.h"
#  include "tiff_reader.h"
#  include "webp_reader.h"
#endif

namespace dravik::show {
namespace {

// Where the pair `first`, `second` last starts in bytes[from, end), else npos.
size_t LastPair(const PixelBytes& bytes, size_t from, unsigned char first, unsigned char second) {
  for (size_t i = bytes.size(); i >= from + 2; --i) {
    if (bytes[i - 1] == second && bytes[i - 2] == first) return i - 2;
  }
  return std::string::npos;
}

// Whether the pair 0xFF, `second` starts anywhere in bytes[0, end).
bool HasMarker(const PixelBytes& bytes, size_t end, unsigned char second) {
  const unsigned char* at = bytes.data();
  const unsigned char* const stop = bytes.data() + end;
  while (stop - at >= 2) {
    const auto* ff =
        static_cast<const unsigned char*>(std::memchr(at, 0xFF, static_cast<size_t>(stop - at - 1)));
    if (ff == nullptr) return false;
    if (ff[1] == second) return true;
    at = ff + 1;
  }
  return false;
}

// Whether the file ends before the picture does: a JPEG without its end
// marker after its last scan, a PNG without its end chunk. Decoders say
// this in many ways, some as an unknown format. Both ends sit near the end
// of the file, so the search starts there.
bool CutShort(const PixelBytes& bytes, bool jpeg) {
  if (!jpeg) {
    for (size_t i = bytes.size(); i >= 4; --i) {
      if (std::memcmp(bytes.data() + i - 4, "IEND", 4) == 0) return false;
    }
    return true;
  }
  // Entropy-coded data never holds 0xFF followed by a marker byte: the last
  // end marker ends the picture unless a scan starts after it, and there
  // must be a scan before it.
  const size_t end = LastPair(bytes, 0, 0xFF, 0xD9);
  if (end == std::string::npos) return true;
  if (LastPair(bytes, end + 2, 0xFF, 0xDA) != std::string::npos) return true;
  return !HasMarker(bytes, end, 0xDA);
}

Size Swapped(Size size) {
  return {size.height, size.width};
}

// Refuses an impossible size, or one the file is too short to hold, before
// any decoder allocates for it (some WIC versions do as soon as they open a
// file), and gives the caller a chance to make room.
void PrepareFor(const std::optional<AnnouncedSize>& announced, const PixelBytes& bytes, const char* kind,
                const LoadRequest& request) {
  if (!announced) return;
  CheckAnnouncedSize(*announced, bytes.size(), kind);
  if (request.makeRoom) request.makeRoom(CheckedPictureBytes(announced->width, announced->height));
}

Picture Decode(const PixelBytes& bytes, const LoadRequest& request) {
  const PictureKind kind = SniffPicture(bytes.data(), bytes.size());
  if (kind == PictureKind::kUnknown)
    throw PictureError(std::string("not a ") + kPictureKindsText + " picture");
  const std::optional<AnnouncedSize> announced = AnnouncedSizeOf(kind, bytes.data(), bytes.size());
  PrepareFor(announced, bytes, PictureKindName(kind), request);
  if (kind == PictureKind::kBmp) return ReadBmp(bytes.data(), bytes.size(), request.background);
  const bool jpeg = kind == PictureKind::kJpeg;
  if ((jpeg || kind == PictureKind::kPng) && CutShort(bytes, jpeg)) {
    throw PictureError(std::string("truncated ") + (jpeg ? "JPEG" : "PNG") +
                       ": the file ends before the picture does");
  }
  const int orientation = StoredOrientation(kind, bytes.data(), bytes.size());
  const bool swap = OrientationSwapsSides(orientation);
  auto wanted = [&](Size stored) {
    if (!request.wanted) return stored;
    const Size need = request.wanted(swap ? Swapped(stored) : stored);
    return swap ? Swapped(need) : need;
  };
#ifdef _WIN32
  // WIC passes over damaged coded data (as a grey or smeared part) where
  // libjpeg-turbo, as the Linux build has it, refuses the file.
  if (jpeg) {
    if (auto fault = JpegScanFault(bytes.data(), bytes.size())) throw PictureError("corrupt JPEG: " + *fault);
  }
  // Only JPEGs are reduced by the decoder (as on Linux): the others are
  // decoded whole and reduced by the show's own filter, so both builds show
  // the same pixels; WIC's scaler only when the whole picture will not fit.
  Picture picture;
  if (jpeg) {
    picture = ReadWithWic(bytes.data(), bytes.size(), PictureKindName(kind), request.background, wanted);
  } else {
    try {
      picture = ReadWithWic(bytes.data(), bytes.size(), PictureKindName(kind), request.background,
                            [](Size stored) { return stored; });
    } catch (const PictureMemoryError&) {
      picture = ReadWithWic(bytes.data(), bytes.size(), PictureKindName(kind), request.background, wanted);
    }
  }
#else
  Picture picture;
  switch (kind) {
    case PictureKind::kJpeg:
      picture = ReadJpeg(bytes.data(), bytes.size(), wanted);
      break;
    case PictureKind::kPng:
      picture = ReadPng(bytes.data(), bytes.size(), request.background);
      break;
    case PictureKind::kWebp:
      picture = ReadWebp(bytes.data(), bytes.size(), request.background);
      break;
    case PictureKind::kTiff:
      picture = ReadTiff(bytes.data(), bytes.size(), request.background);
      break;
    default:
      picture = ReadHeif(bytes.data(), bytes.size(), PictureKindName(kind), request.background,
                         announced ? nullptr : request.makeRoom);
      break;
  }
#endif
  return ApplyOrientation(std::move(picture), orientation);
}

}  // namespace

Picture LoadPicture(const std::string& path, const LoadRequest& request) {
  try {
    return Decode(ReadPictureFileBytes(path, request.makeRoom, request.cancelled), request);
  } catch (const std::bad_alloc&) {
    throw PictureMemoryError("not enough memory to read the picture");
  }
}

}  // namespace dravik::show
