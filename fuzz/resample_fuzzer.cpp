// ResampleBitmap with arbitrary header sizes (negative heights for top-down
// bitmaps, zero, sizes too large for a buffer) and requested sizes. The
// picture sits in a buffer of exactly its size; the result must be a buffer
// of exactly the promised size, every byte of which was written.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Dravik.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

constexpr int64_t kLargestPicture = 1 << 18;

int Side(FuzzedDataProvider& in) {
  const int edges[] = {0, -1, INT32_MIN, INT32_MAX, INT32_MAX - 2, 26755, 1 << 16, 1 << 30};
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
      return edges[in.ConsumeIntegralInRange<int>(0, 7)];
    case 1:
      return -in.ConsumeIntegralInRange<int>(1, 60);
    default:
      return in.ConsumeIntegralInRange<int>(1, 90);
  }
}

bool Fits(int64_t width, int64_t height) {
  return width > 0 && height > 0 && 3 * width <= INT32_MAX && height <= INT32_MAX &&
         3 * width * height <= INT32_MAX;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = Side(in);
  header.biHeight = Side(in);
  header.biBitCount = in.ConsumeIntegral<uint16_t>();
  int newWidth = Side(in), newHeight = Side(in);

  const int64_t width = header.biWidth;
  const int64_t height = header.biHeight < 0 ? -static_cast<int64_t>(header.biHeight) : header.biHeight;
  const int64_t resultWidth = (static_cast<int64_t>(newWidth) + 3) & ~int64_t{3};
  const bool accepted = Fits(width, height) && Fits(resultWidth, newHeight);
  // Accepted sizes with large buffers belong to the large-size tests.
  if (accepted && (3 * width * height > kLargestPicture || 3 * resultWidth * newHeight > kLargestPicture)) {
    return 0;
  }

  std::vector<uint8_t> picture(Fits(width, height) && 3 * width * height <= kLargestPicture
                                   ? static_cast<size_t>(3 * width * height)
                                   : 1);
  const bool uniform = in.ConsumeBool();
  std::vector<uint8_t> fill = in.ConsumeRemainingBytes<uint8_t>();
  if (uniform || fill.empty()) fill.assign(3, fill.empty() ? 7 : fill[0]);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = fill[i % fill.size()];

  unsigned char* resampled = reinterpret_cast<unsigned char*>(&header);
  int result = ResampleBitmap(picture.data(), header, &resampled, newWidth, newHeight);
  Require(result == (accepted ? 1 : 0));
  if (!accepted) {
    Require(resampled == nullptr);
    return 0;
  }
  Require(resampled != nullptr);
  const size_t bytes = static_cast<size_t>(3 * resultWidth * newHeight);
  // Every byte is inside the buffer (AddressSanitizer) and was written: a
  // picture of one colour gives a result of that colour.
  if (uniform) {
    for (size_t i = 0; i < bytes; ++i) Require(resampled[i] == fill[0]);
  } else {
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < bytes; ++i) sum = sum + resampled[i];
  }
  std::free(resampled);
  return 0;
}
