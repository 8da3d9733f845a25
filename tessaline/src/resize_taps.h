// Where each destination column and row samples the source, in fixed point.
#ifndef TESSALINE_RESIZE_TAPS_H
#define TESSALINE_RESIZE_TAPS_H

#include "kernels.h"

namespace tessaline {

// A source position: the first of the two source pixels (or rows) and the
// weight of the second, of kResizeWeightOne. When the position clamps to the
// last one, first is that one and weight is 0.
struct SamplePoint {
  int first;
  int weight;
};

// Destination index i of a source of sourceCount samples, pixel centres
// aligned: the source at (i + 0.5) / factor - 0.5, clamped to [0, count - 1].
SamplePoint SamplePointFor(int i, double factor, int sourceCount);

// Taps for width destination columns over a source row of sourceWidth >= 2
// pixels. Both pixels of every tap lie inside the row.
void BuildResizeTaps(ResizeTap* taps, int width, double factor, int sourceWidth);

}  // namespace tessaline

#endif
