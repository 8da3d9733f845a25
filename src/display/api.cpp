// The exported converters: argument checks, then one family over the rows of
// the CPU level.
#include <cstddef>
#include <cstdint>

#include "display/colour_tables.h"
#include "display/convert.h"
#include "display/converters.h"
#include "dravik_display.h"

// SIMD rows run below these: on 32-bit x86 a caller may hand over a stack
// aligned to 4 bytes only.
#if defined(__i386__)
#  define DISPLAY_ENTRY __attribute__((force_align_arg_pointer))
#else
#  define DISPLAY_ENTRY
#endif

namespace dravik::display {
namespace {

// Whether rows of rowBytes at step apart, rows of them, fit in the address
// space (the step is already at least rowBytes).
bool ExtentFits(int64_t rows, int64_t step, int64_t rowBytes) {
  // The last row counts only its own bytes, not a full step. The sum cannot overflow: at most 2 x
  // (2^31 - 1) rows at a step of 2^31 - 1 stay below 2^63.
  return (rows - 1) * step + rowBytes <= static_cast<int64_t>(PTRDIFF_MAX);
}

// The order matters: sizes are known to be positive before the steps are compared with them, which
// also rules out zero and negative steps, and ExtentFits relies on both.
int32_t Check(const Planes& src, Destination dst, int64_t outWidth, int64_t outHeight, int bytes) {
  if (src.y == nullptr || src.u == nullptr || src.v == nullptr || dst.pixels == nullptr) {
    return DRAVIK_DISPLAY_NULL_POINTER;
  }
  if (src.width <= 0 || src.height <= 0) return DRAVIK_DISPLAY_BAD_SIZE;
  const int64_t rowBytes = outWidth * bytes;
  // No 32-bit step could span such a row, so it is reported as a bad size, not a bad step.
  if (rowBytes > INT32_MAX) return DRAVIK_DISPLAY_BAD_SIZE;
  // Chroma rounds up, so a width of 5 needs 3 samples a row.
  const int64_t chromaWidth = (static_cast<int64_t>(src.width) + 1) / 2;
  const int64_t chromaHeight = (static_cast<int64_t>(src.height) + 1) / 2;
  if (src.yStep < src.width || src.uStep < chromaWidth || src.vStep < chromaWidth || dst.step < rowBytes) {
    return DRAVIK_DISPLAY_BAD_STEP;
  }
  if (!ExtentFits(src.height, src.yStep, src.width) || !ExtentFits(chromaHeight, src.uStep, chromaWidth) ||
      !ExtentFits(chromaHeight, src.vStep, chromaWidth) || !ExtentFits(outHeight, dst.step, rowBytes)) {
    return DRAVIK_DISPLAY_BAD_SIZE;
  }
  return DRAVIK_DISPLAY_OK;
}

int32_t Convert(Family family, Format format, const uint8_t* y, int32_t yStep, const uint8_t* cb,
                int32_t cbStep, const uint8_t* cr, int32_t crStep, int32_t width, int32_t height,
                uint8_t* dst, int32_t dstStep) {
  const Planes src{y, yStep, cb, cbStep, cr, crStep, width, height};
  const Destination out{dst, dstStep};
  // The 64-bit scale keeps the doubled width and height from overflowing before Check sees them.
  const int64_t scale = family == Family::kDoubled ? 2 : 1;
  const int32_t status = Check(src, out, scale * width, scale * height, BytesPerPixel(format));
  if (status != DRAVIK_DISPLAY_OK) return status;
  if (family == Family::kDoubled) {
    ConvertDoubled(ActiveRows(), format, src, out);
  } else {
    ConvertPairs(ActiveRows(), format, src, out, family == Family::kBottomUp);
  }
  return DRAVIK_DISPLAY_OK;
}

}  // namespace
}  // namespace dravik::display

// DISPLAY_ENTRY sits on the exported function itself, so the stack is realigned before any row
// function runs.
#define DISPLAY_CONVERTER(name, family, format)                                                              \
  extern "C" DRAVIK_API DISPLAY_ENTRY int32_t DRAVIK_DISPLAY_CALL name(                                      \
      const uint8_t* y, int32_t yStep, const uint8_t* cb, int32_t cbStep, const uint8_t* cr, int32_t crStep, \
      int32_t width, int32_t height, uint8_t* dst, int32_t dstStep) {                                        \
    return dravik::display::Convert(dravik::display::Family::family, dravik::display::Format::format, y,     \
                                    yStep, cb, cbStep, cr, crStep, width, height, dst, dstStep);             \
  }

// The same list fills kConverters, so an entry added there gains both its function and its place
// in the table.
DRAVIK_DISPLAY_CONVERTERS(DISPLAY_CONVERTER)

extern "C" DRAVIK_API const uint8_t* DRAVIK_DISPLAY_CALL DravikDisplayPalette(void) {
  // Points into static storage: 256 entries of red, green, blue, which the caller must not free.
  return dravik::display::Palette().rgb;
}
