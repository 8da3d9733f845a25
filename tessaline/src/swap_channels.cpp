#include "operations.h"
#include "region.h"

namespace tessaline {
namespace {

void ReorderRow(uint8_t* row, int width, const int order[3]) {
  for (int x = 0; x < width; ++x) {
    uint8_t* p = row + 3 * x;
    uint8_t old[3] = {p[0], p[1], p[2]};
    p[0] = old[order[0]];
    p[1] = old[order[1]];
    p[2] = old[order[2]];
  }
}

}  // namespace

int SwapChannels(const Kernels& k, uint8_t* srcDst, int srcDstStep, TessalineSize roi,
                 const int dstOrder[3]) {
  if (dstOrder == nullptr) return TESSALINE_NULL_POINTER;
  int status = CheckRegion(srcDst, 3 * static_cast<int64_t>(roi.width), roi.height, srcDstStep);
  if (status != TESSALINE_OK) return status;
  for (int c = 0; c < 3; ++c) {
    if (dstOrder[c] < 0 || dstOrder[c] > 2) return TESSALINE_BAD_ORDER;
  }
  bool redBlue = dstOrder[0] == 2 && dstOrder[1] == 1 && dstOrder[2] == 0;
  bool identity = dstOrder[0] == 0 && dstOrder[1] == 1 && dstOrder[2] == 2;
  if (identity) return TESSALINE_OK;
  // Bottom row first: a region just written top to bottom, as by the flip
  // before it in a frame conversion, still holds its last rows in cache, and
  // the conversion after it starts on the rows this leaves in cache.
  for (int y = roi.height - 1; y >= 0; --y) {
    uint8_t* row = srcDst + static_cast<ptrdiff_t>(y) * srcDstStep;
    if (redBlue) {
      k.swapRedBlueRow(row, roi.width);
    } else {
      ReorderRow(row, roi.width, dstOrder);
    }
  }
  return TESSALINE_OK;
}

}  // namespace tessaline
