#include "load_picture.h"

#include <algorithm>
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
#ifdef _WIN32
#  include "wic_reader.h"
#else
#  include "jpeg_reader.h"
#  include "png_reader.h"
#endif

namespace dravik::show {
namespace {

bool LooksLikeJpeg(const std::vector<unsigned char>& bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool LooksLikePng(const std::vector<unsigned char>& bytes) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return bytes.size() >= 8 && std::equal(kSignature, kSignature + 8, bytes.begin());
}

// Whether the file ends before the picture does: a JPEG without its end
// marker after its last scan, a PNG without its end chunk. Decoders say
// this in many ways, some as an unknown format.
bool CutShort(const std::vector<unsigned char>& bytes, bool jpeg) {
  static const unsigned char kEnd[] = {'I', 'E', 'N', 'D'};
  if (!jpeg) return std::search(bytes.begin(), bytes.end(), std::begin(kEnd), std::end(kEnd)) == bytes.end();
  // Entropy-coded data never holds 0xFF followed by a marker byte.
  size_t lastScan = std::string::npos;
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) lastScan = i;
  }
  if (lastScan == std::string::npos) return true;
  for (size_t i = lastScan + 2; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xD9) return false;
  }
  return true;
}

Size Swapped(Size size) {
  return {size.height, size.width};
}

// Refuses an impossible size, or one the file is too short to hold, before
// any decoder allocates for it (some WIC versions do as soon as they open a
// file), and gives the caller a chance to make room.
void PrepareFor(const std::optional<AnnouncedSize>& announced, const std::vector<unsigned char>& bytes,
                const char* kind, const LoadRequest& request) {
  if (!announced) return;
  CheckAnnouncedSize(*announced, bytes.size(), kind);
  if (request.makeRoom) request.makeRoom(CheckedPictureBytes(announced->width, announced->height));
}

Picture Decode(const std::vector<unsigned char>& bytes, const LoadRequest& request) {
  if (LooksLikeBmp(bytes.data(), bytes.size())) {
    PrepareFor(BmpAnnouncedSize(bytes.data(), bytes.size()), bytes, "BMP", request);
    return ReadBmp(bytes.data(), bytes.size(), request.background);
  }
  const bool jpeg = LooksLikeJpeg(bytes);
  if (!jpeg && !LooksLikePng(bytes)) throw PictureError("not a BMP, JPEG or PNG picture");
  PrepareFor(
      jpeg ? JpegAnnouncedSize(bytes.data(), bytes.size()) : PngAnnouncedSize(bytes.data(), bytes.size()),
      bytes, jpeg ? "JPEG" : "PNG", request);
  if (CutShort(bytes, jpeg)) {
    throw PictureError(std::string("truncated ") + (jpeg ? "JPEG" : "PNG") +
                       ": the file ends before the picture does");
  }
  const int orientation = jpeg ? JpegExifOrientation(bytes.data(), bytes.size()) : 1;
  const bool swap = OrientationSwapsSides(orientation);
  auto wanted = [&](Size stored) {
    if (!request.wanted) return stored;
    const Size need = request.wanted(swap ? Swapped(stored) : stored);
    return swap ? Swapped(need) : need;
  };
#ifdef _WIN32
  Picture picture =
      ReadWithWic(bytes.data(), bytes.size(), jpeg ? "JPEG" : "PNG", request.background, wanted);
#else
  Picture picture = jpeg ? ReadJpeg(bytes.data(), bytes.size(), wanted)
                         : ReadPng(bytes.data(), bytes.size(), request.background);
#endif
  return ApplyOrientation(std::move(picture), orientation);
}

}  // namespace

Picture LoadPicture(const std::string& path, const LoadRequest& request) {
  try {
    return Decode(ReadFileBytes(path, request.makeRoom), request);
  } catch (const std::bad_alloc&) {
    throw PictureMemoryError("not enough memory to read the picture");
  }
}

}  // namespace dravik::show
