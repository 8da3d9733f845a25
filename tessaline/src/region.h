// Argument checks shared by the operations: regions, steps and their extents.
#ifndef TESSALINE_REGION_H
#define TESSALINE_REGION_H

#include <cstddef>
#include <cstdint>

namespace tessaline {

// Bytes from a region's first byte to one past its last: (rows - 1) x step +
// rowBytes, computed in 64 bits.
inline int64_t RegionExtent(int64_t rowBytes, int rows, int step) {
  return (static_cast<int64_t>(rows) - 1) * step + rowBytes;
}

// A region of rows x rowBytes with the given step: TESSALINE_OK or why not.
// The extent must also be addressable, which matters for 32-bit builds.
int CheckRegion(const void* start, int64_t rowBytes, int rows, int step);

// Whether the extents [a, a + aBytes) and [b, b + bBytes) share a byte.
bool Overlaps(const void* a, int64_t aBytes, const void* b, int64_t bBytes);

}  // namespace tessaline

#endif
