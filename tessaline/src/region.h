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

// A source and a destination region of the same rows x rowBytes: the status
// of the source, else of the destination.
int CheckRegionPair(const void* src, int srcStep, const void* dst, int dstStep, int64_t rowBytes, int rows);

// Whether such a pair of regions shares a byte.
bool RegionPairOverlaps(const void* src, int srcStep, const void* dst, int dstStep, int64_t rowBytes,
                        int rows);

// Whether the extents [a, a + aBytes) and [b, b + bBytes) share a byte.
bool Overlaps(const void* a, int64_t aBytes, const void* b, int64_t bBytes);

// Whether a destination region is large enough to be streamed past the cache,
// where it would push out the source still to be read.
inline bool StreamsPastCache(int64_t rowBytes, int rows, int step) {
  return RegionExtent(rowBytes, rows, step) >= (int64_t{4} << 20);
}

}  // namespace tessaline

#endif
