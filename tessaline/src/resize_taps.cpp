#include "resize_taps.h"

#include <cmath>
#include <cstdint>

namespace tessaline {

SamplePoint SamplePointFor(int i, double factor, int sourceCount) {
  double at = (i + 0.5) / factor - 0.5;
  int last = sourceCount - 1;
  if (!(at > 0.0)) return SamplePoint{0, 0};
  if (at >= last) return SamplePoint{last, 0};
  int64_t fixed = static_cast<int64_t>(std::floor(at * kResizeWeightOne + 0.5));
  int first = static_cast<int>(fixed >> kResizeWeightBits);
  int weight = static_cast<int>(fixed & (kResizeWeightOne - 1));
  if (first >= last) return SamplePoint{last, 0};
  return SamplePoint{first, weight};
}

void BuildResizeTaps(ResizeTap* taps, int width, double factor, int sourceWidth) {
  for (int x = 0; x < width; ++x) {
    SamplePoint point = SamplePointFor(x, factor, sourceWidth);
    int left = point.first;
    int right = point.weight;
    // The last pixel is taken as the right one of the pair before it.
    if (left == sourceWidth - 1) {
      left -= 1;
      right = kResizeWeightOne;
    }
    taps[x].offset = 3 * left;
    taps[x].left = static_cast<int16_t>(kResizeWeightOne - right);
    taps[x].right = static_cast<int16_t>(right);
  }
}

}  // namespace tessaline
