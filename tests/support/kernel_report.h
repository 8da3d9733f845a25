// How kernel tests report bytes that differ: the plane, row, column and
// channel of the first one, the two values, the CPU level and the geometry,
// how many bytes differ and in which rows; and where a byte outside a region
// changed. One report for every kernel test of every family.
#ifndef DRAVIK_TESTS_SUPPORT_KERNEL_REPORT_H
#define DRAVIK_TESTS_SUPPORT_KERNEL_REPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "simd/cpu.h"
#include "support/guarded_image.h"

namespace dravik::test {

// The level and the geometry of a comparison, as a report names them.
inline std::string Context(simd::CpuLevel level, const std::string& geometry) {
  return std::string("level ") + simd::CpuLevelName(level) + ", " + geometry;
}

// Whether the region of actual holds expected (its bytes row after row, as
// GuardedImage::Region gives them); samples are `channels` bytes, 3 for
// pixels and 1 for a plane of Y, Cb or Cr.
inline testing::AssertionResult SameRegion(const char* plane, int channels,
                                           const std::vector<uint8_t>& expected, const GuardedImage& actual,
                                           const std::string& context) {
  const std::vector<uint8_t> got = actual.Region();
  if (got.size() != expected.size()) {
    return testing::AssertionFailure() << plane << ": " << got.size() << " bytes where " << expected.size()
                                       << " were expected (" << context << ")";
  }
  const size_t rowBytes = static_cast<size_t>(actual.rowBytes());
  size_t first = 0, count = 0;
  std::vector<size_t> rows;
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] == expected[i]) continue;
    if (count++ == 0) first = i;
    const size_t row = i / rowBytes;
    if (rows.empty() || rows.back() != row) rows.push_back(row);
  }
  if (count == 0) return testing::AssertionSuccess();
  const size_t column = first % rowBytes;
  testing::AssertionResult failure = testing::AssertionFailure();
  failure << plane << " differs at row " << first / rowBytes << ", column " << column / channels;
  if (channels > 1) failure << ", channel " << column % channels;
  failure << ": expected " << int{expected[first]} << ", got " << int{got[first]} << " (" << context << "); "
          << count << (count == 1 ? " byte differs" : " bytes differ") << ", in rows";
  for (size_t r = 0; r < rows.size() && r < 8; ++r) failure << ' ' << rows[r];
  if (rows.size() > 8) failure << " and " << rows.size() - 8 << " more";
  return failure;
}

inline testing::AssertionResult SameRegion(const char* plane, int channels, const GuardedImage& expected,
                                           const GuardedImage& actual, const std::string& context) {
  return SameRegion(plane, channels, expected.Region(), actual, context);
}

// Whether every byte of image outside its region is as it was; if not, the
// first one that changed: in the guard before or after the block, or in the
// gap after a row.
inline testing::AssertionResult OutsideUnchanged(const char* plane, const GuardedImage& image,
                                                 const std::string& context) {
  long offset = 0;
  if (!image.FirstChangeOutside(&offset)) return testing::AssertionSuccess();
  testing::AssertionResult failure = testing::AssertionFailure();
  failure << plane << ": a byte outside the region changed, ";
  const long step = image.step();
  const long extent = static_cast<long>(image.rows() - 1) * step + image.rowBytes();
  if (offset < 0) {
    failure << -offset << (offset == -1 ? " byte" : " bytes") << " before its first byte";
  } else if (offset >= extent) {
    failure << offset - extent + 1 << (offset - extent == 0 ? " byte" : " bytes") << " past its last byte";
  } else {
    failure << "byte " << offset % step - image.rowBytes() << " of the gap after row " << offset / step;
  }
  return failure << " (" << context << ")";
}

}  // namespace dravik::test

#endif
