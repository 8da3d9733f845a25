// Sizes of the frame, the canvas and the working buffer, and the positions of
// the frame's planes.
#ifndef DRAVIK_WRITER_FRAME_LAYOUT_H
#define DRAVIK_WRITER_FRAME_LAYOUT_H

#include <cstdint>

#include "imaging/imaging.h"

namespace dravik::writer {

// An I420 frame of `lumaSize` pixels: Y, then Cb and Cr of lumaSize / 4 bytes
// each. The one statement of the layout: DravikFrameBytes gives it to hosts.
template <typename Count>
constexpr Count FrameBytes(Count lumaSize) {
  return lumaSize + 2 * (lumaSize / 4);
}

inline uint32_t CbOffset(uint32_t lumaSize) {
  return lumaSize;
}
inline uint32_t CrOffset(uint32_t lumaSize) {
  return lumaSize + lumaSize / 4;
}

// The canvas and the working buffer: 3-byte pixels, rows of 3 x width bytes.
inline uint32_t PixelBufferBytes(uint32_t lumaSize) {
  return 3 * lumaSize;
}

// The planes of the I420 frame at `frame`, width x height (an acceptable
// frame size): rows of width bytes in Y, width / 2 in Cb and Cr.
inline imaging::Planes FramePlanes(uint8_t* frame, int width, int height) {
  const uint32_t luma = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
  return imaging::Planes{{frame, frame + CbOffset(luma), frame + CrOffset(luma)},
                         {width, width / 2, width / 2}};
}

// A frame size whose buffers can be made and that every reader of the
// stream can follow: positive, even in both directions, 3 x W x H bytes
// within an int.
inline bool FrameSizeAcceptable(long long width, long long height) {
  return imaging::PictureSizeFits(width, height) && width % 2 == 0 && height % 2 == 0;
}

}  // namespace dravik::writer

#endif
