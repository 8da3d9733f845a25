// The row that lays text over frame pixels. The C row is the reference.
#ifndef DRAVIK_SHOW_CAPTION_COVER_ROWS_H
#define DRAVIK_SHOW_CAPTION_COVER_ROWS_H

#include <cstdint>

namespace dravik::show {

// For i < count: with p = coverage[i] x opacity, w = (p + (p >> 8) + 128) >> 8
// (0 to 255) and v = w + (w >> 7) (0 to 256), each channel c of pixel i
// (3 bytes at bgr + 3i) becomes (c x (256 - v) + colour[c] x v + 128) >> 8.
// 0 <= opacity <= 255.
void CoverRowC(uint8_t* bgr, const uint8_t* coverage, int count, const uint8_t colour[3], int opacity);

}  // namespace dravik::show

#endif
