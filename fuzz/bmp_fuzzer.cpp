// The host's BMP reader on arbitrary bytes: it returns a picture whose pixel
// buffer matches its size, or throws PictureError; nothing else.
#include <cstdint>
#include <cstdlib>

#include "show/picture/announced_size.h"
#include "show/picture/bmp_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!dravik::show::LooksLikeBmp(data, size)) return 0;
  // Run-length files announce large pictures in a few bytes: keep each run short.
  const auto announced = dravik::show::BmpAnnouncedSize(data, size);
  if (announced && uint64_t{announced->width} * announced->height > (uint64_t{1} << 22)) return 0;
  try {
    dravik::show::Picture picture = dravik::show::ReadBmp(data, size);
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.bgr.size() != 3 * static_cast<size_t>(picture.width) * picture.height) {
      std::abort();
    }
  } catch (const dravik::show::PictureError&) {
  }
  return 0;
}
