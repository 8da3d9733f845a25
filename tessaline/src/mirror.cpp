#include <cstring>

#include "operations.h"
#include "region.h"

namespace tessaline {
namespace {

// A destination this large would push the source out of the cache: reversed
// rows are streamed to memory.
constexpr int64_t kStreamingBytes = int64_t{4} << 20;

}  // namespace

int Mirror(const Kernels& k, const uint8_t* src, int srcStep, uint8_t* dst, int dstStep,
           TessalineSize roi, int axis) {
  int64_t rowBytes = 3 * static_cast<int64_t>(roi.width);
  int status = CheckRegion(src, rowBytes, roi.height, srcStep);
  if (status == TESSALINE_OK) status = CheckRegion(dst, rowBytes, roi.height, dstStep);
  if (status != TESSALINE_OK) return status;
  if (axis != TESSALINE_AXIS_HORIZONTAL && axis != TESSALINE_AXIS_VERTICAL &&
      axis != TESSALINE_AXIS_BOTH) {
    return TESSALINE_BAD_AXIS;
  }
  if (Overlaps(src, RegionExtent(rowBytes, roi.height, srcStep), dst,
               RegionExtent(rowBytes, roi.height, dstStep))) {
    return TESSALINE_OVERLAP;
  }
  const bool stream = RegionExtent(rowBytes, roi.height, dstStep) >= kStreamingBytes;
  bool flipRows = axis != TESSALINE_AXIS_VERTICAL;
  for (int y = 0; y < roi.height; ++y) {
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
