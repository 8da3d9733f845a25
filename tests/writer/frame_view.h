// Reads samples out of a written I420 frame and gives the values a colour
// should convert to, for checks on decoded pixels.
#ifndef DRAVIK_TESTS_WRITER_FRAME_VIEW_H
#define DRAVIK_TESTS_WRITER_FRAME_VIEW_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>

namespace dravik::test {

struct YCbCr {
  int y;
  int cb;
  int cr;
};

// BT.601 studio range, from red, green, blue.
inline YCbCr ExpectedYCbCr(int r, int g, int b) {
  return YCbCr{static_cast<int>(std::lround(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255)),
               static_cast<int>(std::lround(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255)),
               static_cast<int>(std::lround(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255))};
}

inline std::ostream& operator<<(std::ostream& out, const YCbCr& c) {
  return out << "Y " << c.y << " Cb " << c.cb << " Cr " << c.cr;
}

// Samples may differ by one from the exact formula.
inline bool Near(int actual, int expected, int tolerance = 1) {
  return std::abs(actual - expected) <= tolerance;
}

// x, y in pixels from the top left; chroma at the 2 x 2 block holding the pixel.
class FrameView {
 public:
  FrameView(const uint8_t* frame, int width, int height)
      : frame_(frame), width_(width), luma_(static_cast<size_t>(width) * height) {}

  int Y(int x, int y) const { return frame_[static_cast<size_t>(y) * width_ + x]; }
  int Cb(int x, int y) const { return frame_[luma_ + Chroma(x, y)]; }
  int Cr(int x, int y) const { return frame_[luma_ + luma_ / 4 + Chroma(x, y)]; }
  YCbCr At(int x, int y) const { return YCbCr{Y(x, y), Cb(x, y), Cr(x, y)}; }

 private:
  size_t Chroma(int x, int y) const {
    return static_cast<size_t>(y / 2) * (width_ / 2) + static_cast<size_t>(x / 2);
  }

  const uint8_t* frame_;
  int width_;
  size_t luma_;
};

inline bool NearColour(const YCbCr& actual, const YCbCr& expected, int tolerance = 1) {
  return Near(actual.y, expected.y, tolerance) && Near(actual.cb, expected.cb, tolerance) &&
         Near(actual.cr, expected.cr, tolerance);
}

}  // namespace dravik::test

#endif
