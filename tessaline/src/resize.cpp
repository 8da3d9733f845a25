/*
 * Resizes in two passes: source rows are stretched horizontally into 16-bit samples, then pairs of
 * them are blended vertically into destination rows. Resize checks the arguments and lays out the
 * thread's storage, ResizeRows walks the destination from top to bottom, and RowCache keeps the
 * last two stretched rows so that neighbouring destination rows can share them.
 */
#include <cmath>

#include "operations.h"
#include "region.h"
#include "resize_taps.h"
#include "thread_storage/thread_storage.h"

namespace tessaline {
namespace {

// Summed in 64 bits, so a large x plus width cannot overflow and pass the test.
bool RectInside(TessalineRect rect, TessalineSize size) {
  return rect.x >= 0 && rect.y >= 0 && rect.width > 0 && rect.height > 0 &&
         static_cast<int64_t>(rect.x) + rect.width <= size.width &&
         static_cast<int64_t>(rect.y) + rect.height <= size.height;
}

bool GoodFactor(double factor) {
  return std::isfinite(factor) && factor > 0.0;
}

// Two horizontally resized source rows, reused while destination rows sample
// the same source rows.
class RowCache {
 public:
  // Keeps references to the kernels and columns, which must outlive the cache. storage holds two
  // rows of 3 x width samples.
  RowCache(const Kernels& k, const uint8_t* firstRow, int step, const ResizeColumns& columns,
           int16_t* storage)
      : k_(k), firstRow_(firstRow), step_(step), columns_(columns) {
    slots_[0] = storage;
    slots_[1] = storage + 3 * static_cast<ptrdiff_t>(columns.width);
  }

  // The row `row`, keeping the slot that holds `keep`; `upcoming` is the row
  // that will be asked for after it, or -1.
  const int16_t* Get(int row, int keep, int upcoming) {
    for (int s = 0; s < 2; ++s) {
      if (held_[s] == row) return slots_[s];
    }
    // Replaces the slot that does not hold keep. Moving from rows 3 and 4 to rows 4 and 5, row 4
    // is found and row 5 overwrites row 3.
    int s = held_[0] == keep ? 1 : 0;
    k_.resizeHorizontalRow(Row(row), columns_, slots_[s], upcoming < 0 ? nullptr : Row(upcoming));
    held_[s] = row;
    return slots_[s];
  }

 private:
  const uint8_t* Row(int row) const { return firstRow_ + static_cast<ptrdiff_t>(row) * step_; }

  const Kernels& k_;
  const uint8_t* firstRow_;
  int step_;
  const ResizeColumns& columns_;
  int16_t* slots_[2];
  // No source row is -1, so samples left in the storage by an earlier call are never reused.
  int held_[2] = {-1, -1};
};

// The first source row of `next` that comes after `row`, or -1.
int RowAfter(int row, SamplePoint next) {
  // After row 4, a next point at row 4 gives row 5 if its weight is not zero, and -1 if it is.
  if (next.first > row) return next.first;
  if (next.weight != 0 && next.first + 1 > row) return next.first + 1;
  return -1;
}

// The destination rows, each blended from its two source rows.
void ResizeRows(const Kernels& k, RowCache& cache, uint8_t* dst, int dstStep, TessalineSize dstRoiSize,
                double yFactor, int sourceRows, bool stream) {
  // Fits an int, because CheckRegion required the int dstStep to be at least this large.
  const int count = 3 * dstRoiSize.width;
  SamplePoint point = SamplePointFor(0, yFactor, sourceRows);
  for (int y = 0; y < dstRoiSize.height; ++y) {
    const SamplePoint next =
        y + 1 < dstRoiSize.height ? SamplePointFor(y + 1, yFactor, sourceRows) : SamplePoint{-1, 0};
    const int second = point.first + 1;
    const int16_t* top =
        cache.Get(point.first, second, point.weight != 0 ? second : RowAfter(point.first, next));
    // With weight 0 the second row is not fetched, as it may lie below the rectangle; top stands
    // in as a valid pointer.
    const int16_t* bottom = point.weight == 0 ? top : cache.Get(second, point.first, RowAfter(second, next));
    k.resizeVerticalRow(top, bottom, dst + static_cast<ptrdiff_t>(y) * dstStep, point.weight, count, stream);
    point = next;
  }
}

}  // namespace

int Resize(const Kernels& k, const uint8_t* src, TessalineSize srcSize, int srcStep, TessalineRect srcRoi,
           uint8_t* dst, int dstStep, TessalineSize dstRoiSize, double xFactor, double yFactor,
           int interpolation) {
  int status = CheckRegion(src, 3 * static_cast<int64_t>(srcSize.width), srcSize.height, srcStep);
  if (status == TESSALINE_OK) {
    status = CheckRegion(dst, 3 * static_cast<int64_t>(dstRoiSize.width), dstRoiSize.height, dstStep);
  }
  if (status != TESSALINE_OK) return status;
  if (!RectInside(srcRoi, srcSize)) return TESSALINE_BAD_SIZE;
  if (!GoodFactor(xFactor) || !GoodFactor(yFactor)) return TESSALINE_BAD_FACTOR;
  if (interpolation != TESSALINE_LINEAR) return TESSALINE_BAD_INTERPOLATION;
  // Compares against the whole source picture, so a destination in a part outside srcRoi is
  // refused too.
  if (Overlaps(src, RegionExtent(3 * static_cast<int64_t>(srcSize.width), srcSize.height, srcStep), dst,
               RegionExtent(3 * static_cast<int64_t>(dstRoiSize.width), dstRoiSize.height, dstStep))) {
    return TESSALINE_OVERLAP;
  }

  const int width = dstRoiSize.width;
  const uint64_t columnBytes = ResizeColumnsBytes(width);
  // Two rows of three 16-bit samples per pixel: 1200 bytes for a width of 100. They follow the
  // column tables in one block.
  const uint64_t rowBytes = 2 * 3 * static_cast<uint64_t>(width) * sizeof(int16_t);
  // Kept for the thread's later calls: a call allocates only to grow it.
  void* storage = thread_storage::ForThisThread(columnBytes + rowBytes);
  if (storage == nullptr) return TESSALINE_NO_MEMORY;

  ResizeColumns columns = BuildResizeColumns(storage, width, xFactor, srcRoi.width);
  auto* rows = reinterpret_cast<int16_t*>(static_cast<uint8_t*>(storage) + columnBytes);
  const uint8_t* roiStart =
      src + static_cast<ptrdiff_t>(srcRoi.y) * srcStep + 3 * static_cast<ptrdiff_t>(srcRoi.x);
  RowCache cache(k, roiStart, srcStep, columns, rows);
  const bool stream = StreamsPastCache(3 * static_cast<int64_t>(width), dstRoiSize.height, dstStep);
  // Row numbers count from the top of srcRoi, matching roiStart, so sampling is limited by the
  // rectangle's height and not the picture's.
  ResizeRows(k, cache, dst, dstStep, dstRoiSize, yFactor, srcRoi.height, stream);
  return TESSALINE_OK;
}

}  // namespace tessaline
