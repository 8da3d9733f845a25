// The show's rendering with arbitrary pictures, windows (huge, tiny, not
// finite, far outside), frame sizes (zero, negative, too large for a buffer)
// and blends. Canvases sit in buffers of exactly their size; an accepted call
// gives the same bytes with the reference rows and with the active ones, on
// one thread and on three, and a refused one writes nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "render/render.h"
#include "rows.h"

namespace {

using namespace dravik::show::render;
using dravik::show::Window;

void Require(bool condition) {
  if (!condition) std::abort();
}

constexpr int64_t kLargestCanvas = 1 << 16;

int Side(FuzzedDataProvider& in, int most) {
  const int edges[] = {0, -1, INT32_MIN, INT32_MAX, 1 << 15, 1 << 30};
  if (in.ConsumeIntegralInRange<int>(0, 9) == 0) return edges[in.ConsumeIntegralInRange<int>(0, 5)];
  return in.ConsumeIntegralInRange<int>(1, most);
}

double Coordinate(FuzzedDataProvider& in, double scale) {
  switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0:
      return in.ConsumeFloatingPoint<double>();
    case 1: {
      const double specials[] = {std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(),
                                 0.0,
                                 -0.0,
                                 16777216.0,
                                 1e-300};
      return specials[in.ConsumeIntegralInRange<int>(0, 6)];
    }
    default:
      return in.ConsumeFloatingPointInRange<double>(-2 * scale, 3 * scale);
  }
}

// Sizes the renderer takes: positive, at most 1 GiB of pixels.
bool Accepted(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= (1 << 30) && height <= (1 << 30) &&
         3 * width * height <= (int64_t{1} << 30);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int pictureWidth = in.ConsumeIntegralInRange<int>(1, 70);
  const int pictureHeight = in.ConsumeIntegralInRange<int>(1, 70);
  const int frameWidth = Side(in, 90);
  const int frameHeight = Side(in, 90);
  Window window;
  window.x = Coordinate(in, pictureWidth);
  window.y = Coordinate(in, pictureHeight);
  window.width = Coordinate(in, pictureWidth);
  window.height = Coordinate(in, pictureHeight);
  const uint32_t background = in.ConsumeIntegral<uint32_t>();
  const int k = in.ConsumeIntegralInRange<int>(-2, 40);
  const int n = in.ConsumeIntegralInRange<int>(-1, 40);
  std::vector<unsigned char> picture(3 * static_cast<size_t>(pictureWidth) * pictureHeight);
  for (unsigned char& b : picture) b = in.ConsumeIntegral<uint8_t>();
  const PreparedPicture prepared = Prepare(PictureView{picture.data(), pictureWidth, pictureHeight});

  // Accepted sizes with large buffers belong to the tests; refused ones get a
  // buffer of one pixel that must stay untouched.
  const bool usable = Accepted(frameWidth, frameHeight);
  if (usable && 3 * static_cast<int64_t>(frameWidth) * frameHeight > kLargestCanvas) return 0;
  const size_t bytes = usable ? 3 * static_cast<size_t>(frameWidth) * frameHeight : 3;
  const FrameGeometry frame{frameWidth, frameHeight, 1.0};
  std::vector<unsigned char> expected(bytes, 0x5A);
  Renderer reference(1);
  RendererTesting::UseRows(reference, RowsFor(simd::CpuLevel::kC));
  const bool accepted =
      reference.RenderWindow(prepared, window, frame, background, {expected.data(), frameWidth, frameHeight});
  if (!usable) Require(!accepted);
  if (!accepted) Require(expected == std::vector<unsigned char>(bytes, 0x5A));
  Renderer threaded(3);
  std::vector<unsigned char> actual(bytes, 0xA5);
  Require(threaded.RenderWindow(prepared, window, frame, background,
                                {actual.data(), frameWidth, frameHeight}) == accepted);
  if (accepted) Require(actual == expected);
  if (accepted) {
    // Top row first in red, green, blue order: the same frame turned over
    // and swapped.
    std::vector<unsigned char> rgb(bytes, 0x3C);
    Require(threaded.RenderWindow(prepared, window, frame, background,
                                  {rgb.data(), frameWidth, frameHeight, FrameOrder::kTopDownRgb}));
    const size_t row = 3 * static_cast<size_t>(frameWidth);
    for (int y = 0; y < frameHeight; ++y) {
      const unsigned char* a = expected.data() + (frameHeight - 1 - y) * row;
      const unsigned char* b = rgb.data() + y * row;
      for (size_t x = 0; x < row; x += 3)
        Require(a[x] == b[x + 2] && a[x + 1] == b[x + 1] && a[x + 2] == b[x]);
    }
  }

  std::vector<unsigned char> blended(bytes, 0x77);
  const bool blends =
      threaded.Blend({expected.data(), frameWidth, frameHeight}, {actual.data(), frameWidth, frameHeight}, k,
                     n, {blended.data(), frameWidth, frameHeight});
  Require(blends == (usable && n > 0 && k >= 0 && k <= n));
  if (!blends) Require(blended == std::vector<unsigned char>(bytes, 0x77));
  if (blends && accepted) Require(blended == expected);  // a blend of equal frames is that frame

  // A transition's frame through a threshold map: the reference rows on one
  // thread and the active rows on three give the same bytes; equal frames
  // give that frame.
  if (!accepted) return 0;
  const auto shape =
      static_cast<MaskShape>(in.ConsumeIntegralInRange<int>(0, static_cast<int>(MaskShape::kDissolve)));
  const double softness = in.ConsumeFloatingPointInRange<double>(-0.5, 1.5);
  const ThresholdMap map = ShapeMap(shape, frame, softness, in.ConsumeIntegral<uint32_t>(),
                                    in.ConsumeIntegralInRange<int>(-2, 200));
  std::vector<unsigned char> other(bytes);
  for (unsigned char& b : other) b = in.ConsumeIntegral<uint8_t>();
  std::vector<unsigned char> masked(bytes, 0x33);
  std::vector<unsigned char> maskedThreaded(bytes, 0x44);
  const bool maskedBlends = reference.MaskedBlend({expected.data(), frameWidth, frameHeight},
                                                  {other.data(), frameWidth, frameHeight}, map, k, n,
                                                  {masked.data(), frameWidth, frameHeight});
  Require(maskedBlends == (n > 0 && k >= 0 && k <= n));
  Require(threaded.MaskedBlend({expected.data(), frameWidth, frameHeight},
                               {other.data(), frameWidth, frameHeight}, map, k, n,
                               {maskedThreaded.data(), frameWidth, frameHeight}) == maskedBlends);
  if (!maskedBlends) return 0;
  Require(masked == maskedThreaded);
  if (k == 0) Require(masked == expected);
  if (k == n) Require(masked == other);
  Require(threaded.MaskedBlend({expected.data(), frameWidth, frameHeight},
                               {expected.data(), frameWidth, frameHeight}, map, k, n,
                               {maskedThreaded.data(), frameWidth, frameHeight}));
  Require(maskedThreaded == expected);
  return 0;
}
