#include <cstring>

#include "operations.h"
#include "region.h"

namespace tessaline {

int Copy(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, TessalineSize roi) {
  int64_t rowBytes = 3 * static_cast<int64_t>(roi.width);
  int status = CheckRegion(src, rowBytes, roi.height, srcStep);
  if (status == TESSALINE_OK) status = CheckRegion(dst, rowBytes, roi.height, dstStep);
  if (status != TESSALINE_OK) return status;
  if (Overlaps(src, RegionExtent(rowBytes, roi.height, srcStep), dst,
               RegionExtent(rowBytes, roi.height, dstStep))) {
    return TESSALINE_OVERLAP;
  }
  for (int y = 0; y < roi.height; ++y) {
    std::memcpy(dst + static_cast<ptrdiff_t>(y) * dstStep, src + static_cast<ptrdiff_t>(y) * srcStep,
                static_cast<size_t>(rowBytes));
  }
  return TESSALINE_OK;
}

}  // namespace tessaline
