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

bool small_enough(const std::optional<cli::AnnouncedSize>& size) {
  return !size || uint64_t{size->width} * size->height <= kMaxFuzzPixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exact-size heap copy: the sanitizer sees a read one past the end.
  const std::vector<unsigned char> bytes(data, data + size);
  const unsigned char* p = bytes.data();
  const int orientation = cli::jpeg_exif_orientation(p, size);
  if (orientation < 1 || orientation > 8) __builtin_trap();
  cli::tiff_orientation(p, size);
  try {
    if (cli::looks_like_bmp(p, size) && small_enough(cli::bmp_announced_size(p, size)))
      cli::read_bmp(p, size);
    if (small_enough(cli::png_announced_size(p, size))) cli::read_png(p, size, 0x302010);
    if (small_enough(cli::jpeg_announced_size(p, size))) {
      cli::read_jpeg(p, size, [](cli::Size stored) {
        return cli::Size{stored.width / 3, stored.height / 3};
      });
    }
  } catch (const cli::PictureError&) {
  }
  return 0;
}
