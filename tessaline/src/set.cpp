/*
 * Fills a region with one 3-byte pixel, one setRow kernel call per row, once the arguments pass
 * their checks.
 */
#include "operations.h"
#include "region.h"

namespace tessaline {

int Set(const Kernels& k, const uint8_t value[3], uint8_t* dst, int dstStep, TessalineSize roi) {
  if (value == nullptr) return TESSALINE_NULL_POINTER;
  // Widened to 64 bits before tripling, so a large width cannot overflow int.
  int status = CheckRegion(dst, 3 * static_cast<int64_t>(roi.width), roi.height, dstStep);
  if (status != TESSALINE_OK) return status;
  for (int y = 0; y < roi.height; ++y) k.setRow(value, dst + static_cast<ptrdiff_t>(y) * dstStep, roi.width);
  return TESSALINE_OK;
}

}  // namespace tessaline
