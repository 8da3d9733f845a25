/*
 * Tells hosts the bytes of one frame, plus its marker when framed: 64 x 32 gives 3072, or 3078.
 */
#include "writer/frame_layout.h"

#include "Dravik.h"
#include "writer/output.h"

extern "C" DRAVIK_API uint64_t DravikFrameBytes(int width, int height, int framed) {
  if (width <= 0 || height <= 0) return 0;
  // Widened before multiplying, so the product of two ints cannot overflow.
  const uint64_t luma = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  return dravik::writer::FrameBytes(luma) + (framed != 0 ? dravik::writer::kFrameMarkerBytes : 0);
}
