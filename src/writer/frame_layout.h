// Sizes and plane positions of the frame, the canvas and the working buffer.
#ifndef DRAVIK_WRITER_FRAME_LAYOUT_H
#define DRAVIK_WRITER_FRAME_LAYOUT_H

#include <cstdint>

#include "imaging/imaging.h"

namespace dravik::writer {

// An I420 frame of `lumaSize` pixels: Y, then Cb and Cr of lumaSize / 4 bytes each.
inline uint32_t FrameBytes(uint32_t lumaSize) {
  return lumaSize + 2 * (lumaSize / 4);
}

inline uint32_t CbOffset(uint32_t lumaSize) {
  return lumaSize;
}
inline uint32_t CrOffset(uint32_t lumaSize) {
  return lumaSize + lumaSize / 4;
}

// A frame size whose buffers can be made and that every reader of the
// stream can follow: positive, even in both directions, 3 x W x H bytes
// within an int.
inline bool FrameSizeAcceptable(long long width, long long height) {
  return imaging::PictureSizeFits(width, height) && width % 2 == 0 && height % 2 == 0;
}

}  // namespace dravik::writer

#endif
