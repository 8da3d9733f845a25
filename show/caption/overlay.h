// Text as the renderer gives it: coverage bitmaps, each of one colour, laid
// over a frame in order.
#ifndef DRAVIK_SHOW_CAPTION_OVERLAY_H
#define DRAVIK_SHOW_CAPTION_OVERLAY_H

#include <cstdint>
#include <vector>

#include "../render/render.h"

namespace dravik::show {

struct OverlayPiece {
  int x = 0, y = 0;  // the top-left corner, in frame pixels from the top-left
  int width = 0, height = 0;
  std::vector<uint8_t> coverage;  // width x height, top row first
  uint8_t bgr[3] = {0, 0, 0};
  int opacity = 255;  // 0 to 255
};

struct Overlay {
  std::vector<OverlayPiece> pieces;  // the first drawn first

  bool Empty() const { return pieces.empty(); }
};

// Lays overlay over a frame of width x height pixels of B,G,R whose first
// row in memory is the bottom one, moved dx pixels right and dy down;
// opacity (0 to 255) scales every piece's. Pieces are clipped to the frame.
void DrawOverlay(const Overlay& overlay, uint8_t* bgr, int width, int height, int opacity = 255, int dx = 0,
                 int dy = 0);
// The same over a frame in the canvas's order.
void DrawOverlay(const Overlay& overlay, const render::Canvas& canvas, int opacity = 255, int dx = 0,
                 int dy = 0);

}  // namespace dravik::show

#endif
