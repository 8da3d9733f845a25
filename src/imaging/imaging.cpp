#include "imaging/imaging.h"

#include "tessaline/tessaline.h"

namespace dravik::imaging {
namespace {

TessalineSize SizeOf(int width, int height) {
  return TessalineSize{width, height};
}

int RowBytes(int width) {
  return 3 * width;
}

}  // namespace

bool Fill(const Canvas& canvas, uint32_t background) {
  const uint8_t value[3] = {static_cast<uint8_t>(background >> 16), static_cast<uint8_t>(background >> 8),
                            static_cast<uint8_t>(background)};
  return velmora_ippiSet_8u_C3R(value, canvas.pixels, RowBytes(canvas.width),
                                SizeOf(canvas.width, canvas.height)) == 0;
}

bool Place(const Picture& picture, const Canvas& canvas, int x, int y) {
  uint8_t* origin = canvas.pixels + (static_cast<int64_t>(y) * canvas.width + x) * 3;
  return velmora_ippiCopy_8u_C3R(picture.pixels, RowBytes(picture.width), origin, RowBytes(canvas.width),
                                 SizeOf(picture.width, picture.height)) == 0;
}

bool Stretch(const Picture& picture, const Canvas& canvas) {
  double xFactor = static_cast<double>(canvas.width) / picture.width;
  double yFactor = static_cast<double>(canvas.height) / picture.height;
  return velmora_ippiResize_8u_C3R(
             picture.pixels, SizeOf(picture.width, picture.height), RowBytes(picture.width),
             TessalineRect{0, 0, picture.width, picture.height}, canvas.pixels, RowBytes(canvas.width),
             SizeOf(canvas.width, canvas.height), xFactor, yFactor, 2) == 0;
}

bool FlipRows(const Picture& from, const Canvas& to) {
  return velmora_ippiMirror_8u_C3R(from.pixels, RowBytes(from.width), to.pixels, RowBytes(to.width),
                                   SizeOf(from.width, from.height), 0) == 0;
}

bool SwapRedBlue(const Canvas& canvas) {
  const int order[3] = {2, 1, 0};
  return velmora_ippiSwapChannels_8u_C3IR(canvas.pixels, RowBytes(canvas.width),
                                          SizeOf(canvas.width, canvas.height), order) == 0;
}

bool ToI420(const Picture& rgb, uint8_t* frame) {
  uint32_t luma = static_cast<uint32_t>(rgb.width) * static_cast<uint32_t>(rgb.height);
  uint8_t* planes[3] = {frame, frame + luma, frame + luma + luma / 4};
  int steps[3] = {rgb.width, rgb.width / 2, rgb.width / 2};
  return velmora_ippiRGBToYCbCr420_8u_C3P3R(rgb.pixels, RowBytes(rgb.width), planes, steps,
                                            SizeOf(rgb.width, rgb.height)) == 0;
}

}  // namespace dravik::imaging
