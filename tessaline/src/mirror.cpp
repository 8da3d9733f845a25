/*
 * Writes a mirrored copy of a region, choosing for each destination row the source row to read and
 * whether its pixels are reversed. All checks come before the first write, so a refused call
 * leaves the destination alone.
 */
#include <cstring>

#include "operations.h"
#include "region.h"

namespace tessaline {

int Mirror(const Kernels& k, const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, TessalineSize roi,
           int axis) {
  int64_t rowBytes = 3 * static_cast<int64_t>(roi.width);
  int status = CheckRegionPair(src, srcStep, dst, dstStep, rowBytes, roi.height);
  if (status != TESSALINE_OK) return status;
  if (axis != TESSALINE_AXIS_HORIZONTAL && axis != TESSALINE_AXIS_VERTICAL && axis != TESSALINE_AXIS_BOTH) {
    return TESSALINE_BAD_AXIS;
  }
  // A flip in place would fail: the first rows written would replace source rows that are read
  // last.
  if (RegionPairOverlaps(src, srcStep, dst, dstStep, rowBytes, roi.height)) {
    return TESSALINE_OVERLAP;
  }
  const bool stream = StreamsPastCache(rowBytes, roi.height, dstStep);
  bool flipRows = axis != TESSALINE_AXIS_VERTICAL;
  for (int y = 0; y < roi.height; ++y) {
    // With height 4, destination rows 0, 1, 2, 3 read source rows 3, 2, 1, 0.
    int from = flipRows ? roi.height - 1 - y : y;
    const uint8_t* in = src + static_cast<ptrdiff_t>(from) * srcStep;
    uint8_t* out = dst + static_cast<ptrdiff_t>(y) * dstStep;
    if (axis == TESSALINE_AXIS_HORIZONTAL) {
      std::memcpy(out, in, static_cast<size_t>(rowBytes));
    } else {
      k.mirrorRow(in, out, roi.width, stream);
    }
  }
  return TESSALINE_OK;
}

}  // namespace tessaline
