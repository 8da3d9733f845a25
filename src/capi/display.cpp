// The C door's display calls: one frame of the writer's layout, checked
// against the buffers' sizes, handed to the converter its format and layout
// name.
#include "capi/guard.h"
#include "dravik_c.h"
#include "dravik_display.h"

namespace {

using Converter = int32_t(DRAVIK_DISPLAY_CALL*)(const uint8_t*, int32_t, const uint8_t*, int32_t,
                                                const uint8_t*, int32_t, int32_t, int32_t, uint8_t*, int32_t);

constexpr int kFormats = 6;
constexpr int kLayouts = 3;

// Indexed by DRAVIK_PIXELS_* and DRAVIK_LAYOUT_*.
constexpr Converter kConverters[kFormats][kLayouts] = {
    {DravikI420ToBgra32, DravikI420ToBgra32BottomUp, DravikI420ToBgra32Doubled},
    {DravikI420ToRgba32, DravikI420ToRgba32BottomUp, DravikI420ToRgba32Doubled},
    {DravikI420ToBgr24, DravikI420ToBgr24BottomUp, DravikI420ToBgr24Doubled},
    {DravikI420ToRgb565, DravikI420ToRgb565BottomUp, DravikI420ToRgb565Doubled},
    {DravikI420ToRgb555, DravikI420ToRgb555BottomUp, DravikI420ToRgb555Doubled},
    {DravikI420ToPalette8, DravikI420ToPalette8BottomUp, DravikI420ToPalette8Doubled},
};
constexpr int64_t kPixelBytes[kFormats] = {4, 4, 3, 2, 2, 1};

}  // namespace

extern "C" {

DRAVIK_C_API int32_t DRAVIK_CALL dravik_display_frame(const uint8_t* frame, uint64_t frame_bytes,
                                                      int32_t width, int32_t height, int32_t format,
                                                      int32_t layout, uint8_t* pixels, uint64_t pixels_bytes,
                                                      int32_t pixels_step) {
  if (frame == nullptr || pixels == nullptr) return DRAVIK_ERROR_ARGUMENT;
  if (format < 0 || format >= kFormats || layout < 0 || layout >= kLayouts || width <= 0 || height <= 0 ||
      pixels_step < 0) {
    return DRAVIK_ERROR_REFUSED;
  }
  // Every product below stays under 2^63: sizes and steps are below 2^31.
  const int64_t lumaBytes = static_cast<int64_t>(width) * height;
  const int64_t chromaWidth = (static_cast<int64_t>(width) + 1) / 2;
  const int64_t chromaBytes = chromaWidth * ((static_cast<int64_t>(height) + 1) / 2);
  const int64_t scale = layout == DRAVIK_LAYOUT_DOUBLED ? 2 : 1;
  const int64_t rowBytes = kPixelBytes[format] * width * scale;
  const int64_t rows = static_cast<int64_t>(height) * scale;
  if (pixels_step == 0) {
    if (rowBytes > INT32_MAX) return DRAVIK_ERROR_REFUSED;
    pixels_step = static_cast<int32_t>(rowBytes);
  }
  if (pixels_step < rowBytes) return DRAVIK_ERROR_REFUSED;
  if (frame_bytes < static_cast<uint64_t>(lumaBytes + 2 * chromaBytes) ||
      pixels_bytes < static_cast<uint64_t>((rows - 1) * pixels_step + rowBytes)) {
    return DRAVIK_ERROR_ARGUMENT;
  }
  return dravik::capi::GuardedCode([&]() -> int32_t {
    const uint8_t* cb = frame + lumaBytes;
    const uint8_t* cr = cb + chromaBytes;
    const int32_t chromaStep = static_cast<int32_t>(chromaWidth);
    switch (kConverters[format][layout](frame, width, cb, chromaStep, cr, chromaStep, width, height, pixels,
                                        pixels_step)) {
      case DRAVIK_DISPLAY_OK:
        return DRAVIK_OK;
      case DRAVIK_DISPLAY_NULL_POINTER:
        return DRAVIK_ERROR_ARGUMENT;
      default:
        return DRAVIK_ERROR_REFUSED;
    }
  });
}

DRAVIK_C_API const uint8_t* DRAVIK_CALL dravik_display_palette(void) {
  return DravikDisplayPalette();
}

}  // extern "C"
