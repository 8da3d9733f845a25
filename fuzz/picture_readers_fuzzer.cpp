// Any bytes through the picture readers that trust no byte of a file, and
// through the libraries' readers of the kind the bytes look like. A PictureError is an answer; a crash, an
// overread or a hang is a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "show/picture/announced_size.h"
#include "show/picture/bmp_reader.h"
#include "show/picture/exif_orientation.h"
#include "show/picture/heif_reader.h"
#include "show/picture/jpeg_reader.h"
#include "show/picture/jpeg_scan_check.h"
#include "show/picture/picture_kind.h"
#include "show/picture/png_reader.h"
#include "show/picture/tiff_reader.h"
#include "show/picture/webp_reader.h"

namespace {

// Keeps a decoded picture small, so that the fuzzer explores files, not memory.
constexpr uint64_t kMaxFuzzPixels = uint64_t{1} << 22;

bool SmallEnough(const std::optional<dravik::show::AnnouncedSize>& size) {
  return !size || uint64_t{size->width} * size->height <= kMaxFuzzPixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exact-size heap copy: the sanitizer sees a read one past the end.
  const std::vector<unsigned char> bytes(data, data + size);
  const unsigned char* p = bytes.data();
  const int orientation = dravik::show::JpegExifOrientation(p, size);
  if (orientation < 1 || orientation > 8) __builtin_trap();
  dravik::show::TiffOrientation(p, size);
  const dravik::show::PictureKind kind = dravik::show::SniffPicture(p, size);
  const auto announced = dravik::show::AnnouncedSizeOf(kind, p, size);
  dravik::show::WebpAnnouncedSize(p, size);
  dravik::show::TiffAnnouncedSize(p, size);
  dravik::show::HeifAnnouncedSize(p, size);
  dravik::show::HeifExifPlace(p, size);
  dravik::show::HeifExifDateTaken(p, size);
  for (auto dated : {dravik::show::PictureKind::kJpeg, dravik::show::PictureKind::kTiff,
                     dravik::show::PictureKind::kWebp}) {
    const std::string date = dravik::show::DateTaken(dated, p, size);
    if (!date.empty() && date.size() != 19) __builtin_trap();
  }
  try {
    if (dravik::show::LooksLikeBmp(p, size) && SmallEnough(dravik::show::BmpAnnouncedSize(p, size)))
      dravik::show::ReadBmp(p, size);
    if (SmallEnough(dravik::show::PngAnnouncedSize(p, size))) dravik::show::ReadPng(p, size, 0x302010);
    if (SmallEnough(dravik::show::JpegAnnouncedSize(p, size))) {
      dravik::show::JpegScanFault(p, size);
      dravik::show::ReadJpeg(p, size, [](dravik::show::Size stored) {
        return dravik::show::Size{stored.width / 3, stored.height / 3};
      });
    }
    // The libraries' own readers, each on its kind.
    if (SmallEnough(announced)) {
      if (kind == dravik::show::PictureKind::kWebp) dravik::show::ReadWebp(p, size, 0x302010);
      if (kind == dravik::show::PictureKind::kTiff) dravik::show::ReadTiff(p, size, 0x302010);
      if (kind == dravik::show::PictureKind::kHeic || kind == dravik::show::PictureKind::kAvif) {
        dravik::show::ReadHeif(p, size, "HEIC", 0x302010, [](uint64_t bytes) {
          if (bytes > 3 * kMaxFuzzPixels) throw dravik::show::PictureError("too large for the fuzzer");
        });
      }
    }
  } catch (const dravik::show::PictureError&) {
  }
  return 0;
}
