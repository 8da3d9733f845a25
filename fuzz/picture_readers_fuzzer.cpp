// Any bytes through the picture readers that trust no byte
// of a file. A PictureError is an answer; a crash, an overread or a hang is
// a fault.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/announced_size.h"
#include "picture/bmp_reader.h"
#include "picture/exif_orientation.h"
#include "picture/jpeg_reader.h"
#include "picture/png_reader.h"

namespace {

// Keeps a decoded picture small, so that the fuzzer explores files, not memory.
constexpr uint64_t kMaxFuzzPixels = uint64_t{1} << 22;

bool SmallEnough(const std::optional<cli::AnnouncedSize>& size) {
  return !size || uint64_t{size->width} * size->height <= kMaxFuzzPixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exact-size heap copy: the sanitizer sees a read one past the end.
  const std::vector<unsigned char> bytes(data, data + size);
  const unsigned char* p = bytes.data();
  const int orientation = cli::JpegExifOrientation(p, size);
  if (orientation < 1 || orientation > 8) __builtin_trap();
  cli::TiffOrientation(p, size);
  try {
    if (cli::LooksLikeBmp(p, size) && SmallEnough(cli::BmpAnnouncedSize(p, size))) cli::ReadBmp(p, size);
    if (SmallEnough(cli::PngAnnouncedSize(p, size))) cli::ReadPng(p, size, 0x302010);
    if (SmallEnough(cli::JpegAnnouncedSize(p, size))) {
      cli::ReadJpeg(p, size, [](cli::Size stored) { return cli::Size{stored.width / 3, stored.height / 3}; });
    }
  } catch (const cli::PictureError&) {
  }
  return 0;
}
