// I420 planes for the display tests, each in a guarded block, and calls of
// the exported converters by format and family.
#ifndef DRAVIK_TESTS_DISPLAY_DISPLAY_PLANES_H
#define DRAVIK_TESTS_DISPLAY_DISPLAY_PLANES_H

#include <cstdint>
#include <string>

#include "display/convert.h"
#include "display/converters.h"
#include "dravik_display.h"
#include "support/guarded_image.h"

namespace dravik::display::test {

using dravik::test::GuardedImage;

inline const char* FormatName(Format f) {
  static const char* const kNames[] = {"Bgra32", "Rgba32", "Bgr24", "Rgb565", "Rgb555", "Palette8"};
  return kNames[static_cast<int>(f)];
}

inline const char* FamilyName(Family f) {
  static const char* const kNames[] = {"", "BottomUp", "Doubled"};
  return kNames[static_cast<int>(f)];
}

constexpr Format kFormats[] = {Format::kBgra32, Format::kRgba32, Format::kBgr24,
                               Format::kRgb565, Format::kRgb555, Format::kPalette8};
constexpr Family kFamilies[] = {Family::kTopDown, Family::kBottomUp, Family::kDoubled};

inline Converter ConverterOf(Family family, Format format) {
  return kConverters[static_cast<int>(family)][static_cast<int>(format)];
}

// Random planes of a width x height frame; stepExtra widens each step, and
// with guardAfter false every plane ends at its block's last byte.
struct GuardedFrame {
  GuardedFrame(int width, int height, int stepExtra = 0, bool guardAfter = true, uint32_t seed = 1)
      : width(width),
        height(height),
        y(width, height, width + stepExtra, guardAfter, seed),
        u((width + 1) / 2, (height + 1) / 2, (width + 1) / 2 + stepExtra, guardAfter, seed + 1),
        v((width + 1) / 2, (height + 1) / 2, (width + 1) / 2 + 2 * stepExtra, guardAfter, seed + 2) {}

  Planes planes() const {
    return {y.data(), y.step(), u.data(), u.step(), v.data(), v.step(), width, height};
  }

  int32_t Convert(Family family, Format format, uint8_t* dst, int32_t dstStep) const {
    return ConverterOf(family, format)(y.data(), y.step(), u.data(), u.step(), v.data(), v.step(), width,
                                       height, dst, dstStep);
  }

  bool Unchanged() const { return y.Unchanged() && u.Unchanged() && v.Unchanged(); }

  int width;
  int height;
  GuardedImage y, u, v;
};

// A destination of the family's size for the frame, `gap` bytes between rows.
inline GuardedImage DestinationFor(const GuardedFrame& f, Family family, Format format, int gap,
                                   bool guardAfter = true, uint32_t seed = 99) {
  const int scale = family == Family::kDoubled ? 2 : 1;
  const int rowBytes = BytesPerPixel(format) * scale * f.width;
  return GuardedImage(rowBytes, scale * f.height, rowBytes + gap, guardAfter, seed);
}

}  // namespace dravik::display::test

#endif
