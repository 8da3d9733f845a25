/*
 * Blends an overlay's coverage bitmaps over a frame, in the order they are stored. The
 * plain-buffer version wraps its pixels in a Canvas and calls the other, which does the work. That
 * one scales each piece's opacity, clips its box to the frame and hands each row to render::Cover.
 */
#include "overlay.h"

#include <algorithm>

#include "render/render.h"

namespace dravik::show {

void DrawOverlay(const Overlay& overlay, uint8_t* bgr, int width, int height, int opacity, int dx, int dy) {
  DrawOverlay(overlay, render::Canvas{bgr, width, height}, opacity, dx, dy);
}

void DrawOverlay(const Overlay& overlay, const render::Canvas& canvas, int opacity, int dx, int dy) {
  const int width = canvas.width;
  const int height = canvas.height;
  const bool topDown = canvas.order == render::FrameOrder::kTopDownRgb;
  opacity = std::clamp(opacity, 0, 255);
  if (opacity == 0) return;
  for (const OverlayPiece& piece : overlay.pieces) {
    // Divides by 255 with rounding, so two full opacities stay 255 and 128 with 128 gives 64.
    const int pieceOpacity = (piece.opacity * opacity + 127) / 255;
    if (pieceOpacity == 0) continue;
    // 64 bits, so that a large offset cannot overflow before clipping.
    const int64_t x = int64_t{piece.x} + dx;
    const int64_t y0 = int64_t{piece.y} + dy;
    const int left = static_cast<int>(std::clamp<int64_t>(x, 0, width));
    const int right = static_cast<int>(std::clamp<int64_t>(x + piece.width, 0, width));
    const int top = static_cast<int>(std::clamp<int64_t>(y0, 0, height));
    const int bottom = static_cast<int>(std::clamp<int64_t>(y0 + piece.height, 0, height));
    if (left >= right) continue;
    const uint8_t colour[3] = {piece.bgr[topDown ? 2 : 0], piece.bgr[1], piece.bgr[topDown ? 0 : 2]};
    for (int y = top; y < bottom; ++y) {
      // Skips the coverage that was clipped off: a piece at x = -3 has left = 0 and starts at its
      // fourth column.
      const uint8_t* coverage =
          piece.coverage.data() + static_cast<size_t>(y - y0) * piece.width + static_cast<size_t>(left - x);
      const size_t line = static_cast<size_t>(topDown ? y : height - 1 - y);
      uint8_t* row = canvas.bgr + (line * width + left) * 3;
      render::Cover(row, coverage, right - left, colour, pieceOpacity);
    }
  }
}

}  // namespace dravik::show
