/* dravik_display.h compiles as strict C89, also beside Dravik.h, and a C
   host calls through it: the cube ends in white, the grey ramp at 249. */
#include "Dravik.h"
#include "dravik_display.h"

int DisplayHeaderC89Check(void) {
  const uint8_t* palette = DravikDisplayPalette();
  uint8_t pixel[4];
  uint8_t sample = 128;
  if (DravikI420ToBgra32(&sample, 1, &sample, 1, &sample, 1, 1, 1, pixel, 4) != DRAVIK_DISPLAY_OK) return 1;
  return palette[3 * 215] == 255 && palette[3 * (DRAVIK_DISPLAY_PALETTE_SIZE - 1)] == 249 && pixel[3] == 0xFF
             ? 0
             : 2;
}
