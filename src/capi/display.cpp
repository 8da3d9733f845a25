// The C door's display calls: one frame of the writer's layout, checked
// against the buffers' sizes, handed to the converter its format and layout
// name.
#include "capi/guard.h"
#include "display/converters.h"
#include "dravik_c.h"
#include "dravik_display.h"

namespace {

using dravik::display::kConverters;

constexpr int kFormats = dravik::display::kFormatCount;
constexpr int kLayouts = dravik::display::kFamilyCount;
// The C door's numbers are used unconverted as indexes into kConverters and kPixelBytes, so a
// mismatch would pick the wrong converter or pixel size.
static_assert(DRAVIK_PIXELS_BGRA32 == static_cast<int>(dravik::display::Format::kBgra32) &&
              DRAVIK_PIXELS_RGBA32 == static_cast<int>(dravik::display::Format::kRgba32) &&
              DRAVIK_PIXELS_BGR24 == static_cast<int>(dravik::display::Format::kBgr24) &&
              DRAVIK_PIXELS_RGB565 == static_cast<int>(dravik::display::Format::kRgb565) &&
              DRAVIK_PIXELS_RGB555 == static_cast<int>(dravik::display::Format::kRgb555) &&
              DRAVIK_PIXELS_PALETTE8 == static_cast<int>(dravik::display::Format::kPalette8) &&
              kFormats == DRAVIK_PIXELS_PALETTE8 + 1);
// The converters' codes keep a range of their own, apart from the C door's.
static_assert(DRAVIK_DISPLAY_NULL_POINTER <= -101 && DRAVIK_DISPLAY_BAD_SIZE <= -101 &&
              DRAVIK_DISPLAY_BAD_STEP <= -101 && DRAVIK_ERROR_INTERNAL > -101);
static_assert(DRAVIK_LAYOUT_TOP_DOWN == static_cast<int>(dravik::display::Family::kTopDown) &&
              DRAVIK_LAYOUT_BOTTOM_UP == static_cast<int>(dravik::display::Family::kBottomUp) &&
              DRAVIK_LAYOUT_DOUBLED == static_cast<int>(dravik::display::Family::kDoubled) &&
              kLayouts == DRAVIK_LAYOUT_DOUBLED + 1);

// Indexed by the DRAVIK_PIXELS_ value, in the order asserted above.
constexpr int64_t kPixelBytes[kFormats] = {4, 4, 3, 2, 2, 1};

}  // namespace

extern "C" {

// Null pointers and short buffers give DRAVIK_ERROR_ARGUMENT; values that cannot describe a
// picture give DRAVIK_ERROR_REFUSED. All sizes are checked before the converter is given any
// pointer into the buffers.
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
  // Chroma is halved both ways, rounding up. A 5 x 3 frame has 15 luma bytes and two chroma planes
  // of 3 x 2, so it needs 15 + 2 * 6 = 27 bytes.
  const int64_t chromaWidth = (static_cast<int64_t>(width) + 1) / 2;
  const int64_t chromaBytes = chromaWidth * ((static_cast<int64_t>(height) + 1) / 2);
  // Doubling applies to both directions: a 4 x 2 picture in BGR24 becomes 4 rows of 24 bytes.
  const int64_t scale = layout == DRAVIK_LAYOUT_DOUBLED ? 2 : 1;
  const int64_t rowBytes = kPixelBytes[format] * width * scale;
  const int64_t rows = static_cast<int64_t>(height) * scale;
  // A step of 0 asks for rows packed without padding. The row length must then fit the 32-bit
  // step, or the cast would lose bits.
  if (pixels_step == 0) {
    if (rowBytes > INT32_MAX) return DRAVIK_ERROR_REFUSED;
    pixels_step = static_cast<int32_t>(rowBytes);
  }
  if (pixels_step < rowBytes) return DRAVIK_ERROR_REFUSED;
  // The last row needs no padding after it: 4 rows of 24 bytes at a step of 32 need 3 * 32 + 24 =
  // 120 bytes, not 128.
  if (frame_bytes < static_cast<uint64_t>(lumaBytes + 2 * chromaBytes) ||
      pixels_bytes < static_cast<uint64_t>((rows - 1) * pixels_step + rowBytes)) {
    return DRAVIK_ERROR_ARGUMENT;
  }
  return dravik::capi::GuardedCode([&]() -> int32_t {
    // The planes lie back to back, luma, Cb, then Cr, each with a step equal to its own width.
    const uint8_t* cb = frame + lumaBytes;
    const uint8_t* cr = cb + chromaBytes;
    const int32_t chromaStep = static_cast<int32_t>(chromaWidth);
    // Layout comes first, then format; the range checks above keep both indexes inside the table.
    switch (kConverters[layout][format](frame, width, cb, chromaStep, cr, chromaStep, width, height, pixels,
                                        pixels_step)) {
      case DRAVIK_DISPLAY_OK:
        return DRAVIK_OK;
      case DRAVIK_DISPLAY_NULL_POINTER:
        return DRAVIK_ERROR_ARGUMENT;
      // Bad sizes, bad steps and any other converter code become one refusal, so the converters'
      // own numbers do not reach the caller.
      default:
        return DRAVIK_ERROR_REFUSED;
    }
  });
}

DRAVIK_C_API const uint8_t* DRAVIK_CALL dravik_display_palette(void) {
  return DravikDisplayPalette();
}

}  // extern "C"
