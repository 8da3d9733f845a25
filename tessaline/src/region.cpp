/*
 * Validates regions and compares their extents before an operation touches memory. CheckRegion has
 * to accept both regions before they are tested for overlap, since the overlap arithmetic relies
 * on address ranges that do not wrap.
 */
#include "region.h"

#include "tessaline/tessaline.h"

namespace tessaline {

int CheckRegion(const void* start, int64_t rowBytes, int rows, int step) {
  if (start == nullptr) return TESSALINE_NULL_POINTER;
  if (rowBytes <= 0 || rows <= 0) return TESSALINE_BAD_SIZE;
  // Also refuses zero and negative steps, as rowBytes is positive here.
  if (step < rowBytes) return TESSALINE_BAD_STEP;
  int64_t extent = RegionExtent(rowBytes, rows, step);
  uintptr_t first = reinterpret_cast<uintptr_t>(start);
  // The extent must fit a signed pointer offset, and its end must not wrap past the top of the
  // address space.
  if (static_cast<uint64_t>(extent) > static_cast<uint64_t>(PTRDIFF_MAX) ||
      static_cast<uint64_t>(extent) > UINTPTR_MAX - first) {
    return TESSALINE_BAD_SIZE;
  }
  return TESSALINE_OK;
}

bool Overlaps(const void* a, int64_t aBytes, const void* b, int64_t bBytes) {
  uintptr_t aFirst = reinterpret_cast<uintptr_t>(a);
  uintptr_t bFirst = reinterpret_cast<uintptr_t>(b);
  return aFirst < bFirst + static_cast<uintptr_t>(bBytes) && bFirst < aFirst + static_cast<uintptr_t>(aBytes);
}

int CheckRegionPair(const void* src, int srcStep, const void* dst, int dstStep, int64_t rowBytes, int rows) {
  int status = CheckRegion(src, rowBytes, rows, srcStep);
  return status != TESSALINE_OK ? status : CheckRegion(dst, rowBytes, rows, dstStep);
}

// Gaps between rows count as part of a region, so the left and right halves of one picture are
// reported as overlapping.
bool RegionPairOverlaps(const void* src, int srcStep, const void* dst, int dstStep, int64_t rowBytes,
                        int rows) {
  return Overlaps(src, RegionExtent(rowBytes, rows, srcStep), dst, RegionExtent(rowBytes, rows, dstStep));
}

}  // namespace tessaline
