/*
 * Turns pictures and canvases into the pointers, row steps and sizes the primitive library takes,
 * and its status into a bool. Nothing here checks sizes or allocates memory: callers supply
 * buffers large enough for the whole operation.
 */
#include "imaging/imaging.h"

#include "tessaline/tessaline.h"

namespace dravik::imaging {
namespace {

TessalineSize SizeOf(int width, int height) {
  return TessalineSize{width, height};
}

// Rows have no padding. The product fits an int only up to width 715827882, a limit
// PictureSizeFits enforces.
int RowBytes(int width) {
  return 3 * width;
}

bool Succeeded(int status) {
  return status == TESSALINE_OK;
}

}  // namespace

bool Fill(const Canvas& canvas, uint32_t background) {
  // The top byte of `background` is ignored: 0x00FF8000 fills with FF, 80, 00.
  const uint8_t value[3] = {static_cast<uint8_t>(background >> 16), static_cast<uint8_t>(background >> 8),
                            static_cast<uint8_t>(background)};
  return Succeeded(velmora_ippiSet_8u_C3R(value, canvas.pixels, RowBytes(canvas.width),
                                          SizeOf(canvas.width, canvas.height)));
}

bool Place(const Picture& picture, const Canvas& canvas, int x, int y) {
  // The cast makes the offset 64-bit before multiplying. On a canvas 100 wide, x = 10 and y = 2
  // start at byte 630. The copy isn't clipped, so the picture must fit from there.
  uint8_t* origin = canvas.pixels + (static_cast<int64_t>(y) * canvas.width + x) * 3;
  return Succeeded(velmora_ippiCopy_8u_C3R(picture.pixels, RowBytes(picture.width), origin,
                                           RowBytes(canvas.width), SizeOf(picture.width, picture.height)));
}

bool Stretch(const Picture& picture, const Canvas& canvas) {
  // Factors are target over source, divided as doubles to keep fractions: 200 to 300 pixels is
  // 1.5.
  double xFactor = static_cast<double>(canvas.width) / picture.width;
  double yFactor = static_cast<double>(canvas.height) / picture.height;
  return Succeeded(velmora_ippiResize_8u_C3R(
      picture.pixels, SizeOf(picture.width, picture.height), RowBytes(picture.width),
      TessalineRect{0, 0, picture.width, picture.height}, canvas.pixels, RowBytes(canvas.width),
      SizeOf(canvas.width, canvas.height), xFactor, yFactor, TESSALINE_LINEAR));
}

bool FlipRows(const Picture& from, const Canvas& to) {
  return Succeeded(velmora_ippiMirror_8u_C3R(from.pixels, RowBytes(from.width), to.pixels, RowBytes(to.width),
                                             SizeOf(from.width, from.height), TESSALINE_AXIS_HORIZONTAL));
}

bool SwapRedBlue(const Canvas& canvas) {
  // Entry i names the source byte for output byte i; green stays put, and a second call restores
  // the picture.
  const int order[3] = {2, 1, 0};
  return Succeeded(velmora_ippiSwapChannels_8u_C3IR(canvas.pixels, RowBytes(canvas.width),
                                                    SizeOf(canvas.width, canvas.height), order));
}

bool ToYCbCr420(const Picture& rgb, const Planes& planes) {
  // `planes` is const, and so are its arrays; these copies give the call plain ones.
  uint8_t* starts[3] = {planes.start[0], planes.start[1], planes.start[2]};
  int steps[3] = {planes.step[0], planes.step[1], planes.step[2]};
  return Succeeded(velmora_ippiRGBToYCbCr420_8u_C3P3R(rgb.pixels, RowBytes(rgb.width), starts, steps,
                                                      SizeOf(rgb.width, rgb.height)));
}

}  // namespace dravik::imaging
