// Where each destination column and row samples the source, in fixed point.
#ifndef TESSALINE_RESIZE_TAPS_H
#define TESSALINE_RESIZE_TAPS_H

#include <cstdint>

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

// Bytes of storage that the columns of width destination pixels take.
uint64_t ResizeColumnsBytes(int width);

// The columns of width destination pixels over a source row of sourceWidth
// pixels, built in storage of ResizeColumnsBytes(width) bytes, 8-byte aligned.
// Every byte that a tap or a block names lies inside the source row.
ResizeColumns BuildResizeColumns(void* storage, int width, double factor, int sourceWidth);

}  // namespace tessaline

#endif
