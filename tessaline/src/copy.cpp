/*
 * Copies a pixel region row by row with memcpy, once the shared region checks have passed, so that
 * a refused call writes nothing.
 */
#include <cstring>

#include "operations.h"
#include "region.h"

namespace tessaline {

int Copy(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, TessalineSize roi) {
  int64_t rowBytes = 3 * static_cast<int64_t>(roi.width);
  int status = CheckRegionPair(src, srcStep, dst, dstStep, rowBytes, roi.height);
  if (status != TESSALINE_OK) return status;
  if (RegionPairOverlaps(src, srcStep, dst, dstStep, rowBytes, roi.height)) {
    return TESSALINE_OVERLAP;
  }
  for (int y = 0; y < roi.height; ++y) {
    // The row number is widened before multiplying, because y x step can exceed an int in a large
    // region.
    std::memcpy(dst + static_cast<ptrdiff_t>(y) * dstStep, src + static_cast<ptrdiff_t>(y) * srcStep,
                static_cast<size_t>(rowBytes));
  }
  return TESSALINE_OK;
}

}  // namespace tessaline
