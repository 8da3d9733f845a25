// The 18 exported converters in one place: the list the library defines
// them from, and the table of them by family and format that the C door and
// the tests index.
#ifndef DRAVIK_DISPLAY_CONVERTERS_H
#define DRAVIK_DISPLAY_CONVERTERS_H

#include <cstdint>

#include "display/rows.h"
#include "dravik_display.h"

namespace dravik::display {

// In the order of the C door's DRAVIK_LAYOUT_* numbers.
enum class Family {
  kTopDown,
  kBottomUp,
  kDoubled
};
constexpr int kFamilyCount = 3;

// X(name, family, format) for each converter, family by family, each in the
// order of Format (the C door's DRAVIK_PIXELS_* numbers).
#define DRAVIK_DISPLAY_CONVERTERS(X)                    \
  X(DravikI420ToBgra32, kTopDown, kBgra32)              \
  X(DravikI420ToRgba32, kTopDown, kRgba32)              \
  X(DravikI420ToBgr24, kTopDown, kBgr24)                \
  X(DravikI420ToRgb565, kTopDown, kRgb565)              \
  X(DravikI420ToRgb555, kTopDown, kRgb555)              \
  X(DravikI420ToPalette8, kTopDown, kPalette8)          \
  X(DravikI420ToBgra32BottomUp, kBottomUp, kBgra32)     \
  X(DravikI420ToRgba32BottomUp, kBottomUp, kRgba32)     \
  X(DravikI420ToBgr24BottomUp, kBottomUp, kBgr24)       \
  X(DravikI420ToRgb565BottomUp, kBottomUp, kRgb565)     \
  X(DravikI420ToRgb555BottomUp, kBottomUp, kRgb555)     \
  X(DravikI420ToPalette8BottomUp, kBottomUp, kPalette8) \
  X(DravikI420ToBgra32Doubled, kDoubled, kBgra32)       \
  X(DravikI420ToRgba32Doubled, kDoubled, kRgba32)       \
  X(DravikI420ToBgr24Doubled, kDoubled, kBgr24)         \
  X(DravikI420ToRgb565Doubled, kDoubled, kRgb565)       \
  X(DravikI420ToRgb555Doubled, kDoubled, kRgb555)       \
  X(DravikI420ToPalette8Doubled, kDoubled, kPalette8)

using Converter = int32_t(DRAVIK_DISPLAY_CALL*)(const uint8_t* y, int32_t yStep, const uint8_t* cb,
                                                int32_t cbStep, const uint8_t* cr, int32_t crStep,
                                                int32_t width, int32_t height, uint8_t* dst, int32_t dstStep);

// kConverters[family][format].
#define DRAVIK_DISPLAY_CONVERTER_ENTRY(name, family, format) name,
inline constexpr Converter kConverters[kFamilyCount][kFormatCount] = {
    DRAVIK_DISPLAY_CONVERTERS(DRAVIK_DISPLAY_CONVERTER_ENTRY)};
#undef DRAVIK_DISPLAY_CONVERTER_ENTRY

}  // namespace dravik::display

#endif
