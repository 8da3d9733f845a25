// The writer's only door to the primitive library: typed calls on 3-byte
// pixels with rows of exactly 3 x width bytes.
#ifndef DRAVIK_IMAGING_IMAGING_H
#define DRAVIK_IMAGING_IMAGING_H

#include <cstdint>

namespace dravik::imaging {

// A picture size whose 3-byte pixels fit in an int of bytes.
inline bool PictureSizeFits(long long width, long long height) {
  return width > 0 && height > 0 && width <= INT32_MAX / 3 && height <= INT32_MAX &&
         3 * width * height <= INT32_MAX;
}

struct Picture {
  const uint8_t* pixels;
  int width;
  int height;
};

struct Canvas {
  uint8_t* pixels;
  int width;
  int height;
};

// Every pixel of `canvas` becomes the bytes blue, green, red of 0x00BBGGRR.
bool Fill(const Canvas& canvas, uint32_t background);

// `picture` unscaled into `canvas`, its first row at canvas row `y`, pixel `x`.
bool Place(const Picture& picture, const Canvas& canvas, int x, int y);

// `picture` stretched over the whole of `canvas` (bilinear), row order kept.
bool Stretch(const Picture& picture, const Canvas& canvas);

// Row i of `to` is row height - 1 - i of `from`; both width x height.
bool FlipRows(const Picture& from, const Canvas& to);

// Exchanges bytes 0 and 2 of every pixel.
bool SwapRedBlue(const Canvas& canvas);

// The Y, Cb and Cr planes of a 4:2:0 picture: where each starts and the
// bytes from one of its rows to the next.
struct Planes {
  uint8_t* start[3];
  int step[3];
};

// Red-green-blue pixels to 4:2:0 `planes`: Y of the picture's size, Cb and Cr
// of half its width and height, rounded up.
bool ToYCbCr420(const Picture& rgb, const Planes& planes);

}  // namespace dravik::imaging

#endif
