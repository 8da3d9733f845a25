// Threshold maps: the order in which a transition hands each frame pixel
// from one picture to the next.
//
// Every pixel has a threshold t in [0, kThresholdTop]. At progress p the
// pixel shows the next picture with a weight that ramps from 0 to 1 as p
// passes t: linearly over the share of the ramp one pixel covers (a hard
// edge, anti-aliased), or along a smoothstep over the softness band. The
// ramp is centred on t, so the share of pixels that show the next picture at
// progress p does not depend on the softness.
//
// Maps are made once for a transition and a frame size and used for every
// frame of it; they hold 2 bytes a pixel and a few more for each block of
// kMaskBlock pixels in a row.
#ifndef DRAVIK_SHOW_RENDER_THRESHOLD_MAP_H
#define DRAVIK_SHOW_RENDER_THRESHOLD_MAP_H

#include <cstdint>
#include <vector>

#include "render.h"

namespace dravik::show::render {

constexpr int kThresholdTop = 32767;
constexpr int kMaskBlock = 16;

// The ramp of one block of kMaskBlock pixels in a row (the last block of a
// row may be shorter). At progress position P (0 to ThresholdMap::range)
// the block's pixels see P' = max(P - lag, 0); a pixel of threshold t has
// d = min(max(P' - t, 0), band), x = ((d << shift) * multiplier) >> 16 (the
// ramp's place in 1/32767), and the weight of the next picture (in 1/256)
// is the linear or smoothstep function of x (MaskWeight).
struct MaskBlock {
  uint16_t low;         // the block's smallest threshold
  uint16_t high;        // and its largest
  uint16_t band;        // 1 to 32768: the ramp's width in threshold units
  uint16_t lag;         // (the map's widest band - band) / 2
  uint16_t multiplier;  // 32767 x 65536 / (band << shift)
  uint16_t shift;       // band << shift lies in [32768, 65535]
};

struct ThresholdMap {
  int width = 0;
  int height = 0;
  bool smooth = false;            // smoothstep over the band; else a linear ramp
  int range = 0;                  // progress position at p = 1: kThresholdTop + widest band
  std::vector<uint16_t> t;        // width x height, top row first
  std::vector<MaskBlock> blocks;  // BlocksPerRow() for each row, top row first

  int BlocksPerRow() const { return (width + kMaskBlock - 1) / kMaskBlock; }
  bool empty() const { return width == 0; }
  // The progress position of step k of n.
  int Position(int k, int n) const;
};

// The weight of the next picture, 0 to 256, for threshold t in a block at
// progress position `position`: the arithmetic every row reproduces.
int MaskWeight(const MaskBlock& block, uint16_t t, int position, bool smooth);

// The named shapes. Directions name where the edge moves: wipe-left runs
// from the right edge to the left one, so the next picture shows on the
// right first; wipe-top-left runs from the bottom-right corner.
enum class MaskShape {
  kWipeLeft,
  kWipeRight,
  kWipeUp,
  kWipeDown,
  kWipeTopLeft,
  kWipeTopRight,
  kWipeBottomLeft,
  kWipeBottomRight,
  kBarnOpenVertical,  // from a vertical line in the middle outwards
  kBarnCloseVertical,
  kBarnOpenHorizontal,
  kBarnCloseHorizontal,
  kCircleOpen,  // a disc grows from the centre
  kCircleClose,
  kRectOpen,
  kRectClose,
  kClock,  // a sweep clockwise from twelve o'clock
  kClockCounter,
  kBlindsHorizontal,  // horizontal slats, each wiped downwards
  kBlindsVertical,    // vertical slats, each wiped rightwards
  kChecker,           // squares wiped rightwards, one colour of the board, then the other
  kDissolve           // pixels in a random order from the seed
};

// Shares of pixels that have turned stay within 1 % of the progress: shapes
// whose area does not grow evenly (discs, corners, sweeps) are timed by
// area. softness is the soft band's width as a fraction of the frame width
// (0: hard, anti-aliased edges). bands: slats of the blinds. Throws
// RenderError for a frame size that is not positive or over 1 GiB, or no
// memory.
ThresholdMap ShapeMap(MaskShape shape, const FrameGeometry& frame, double softness, uint32_t seed,
                      int bands = 10);

// A map from a grey picture of any size (values 0 to 65535, top row first),
// stretched over the frame bilinearly: dark pixels change first (last with
// invert). The soft band is softness x the whole range of thresholds.
ThresholdMap LumaMap(const std::vector<uint16_t>& grey, int greyWidth, int greyHeight, bool invert,
                     const FrameGeometry& frame, double softness);

}  // namespace dravik::show::render

#endif
