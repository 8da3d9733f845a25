#include <cmath>
#include <cstdlib>

#include "operations.h"
#include "region.h"
#include "resize_taps.h"

namespace tessaline {
namespace {

bool RectInside(TessalineRect rect, TessalineSize size) {
  return rect.x >= 0 && rect.y >= 0 && rect.width > 0 && rect.height > 0 &&
         static_cast<int64_t>(rect.x) + rect.width <= size.width &&
         static_cast<int64_t>(rect.y) + rect.height <= size.height;
}

bool GoodFactor(double factor) { return std::isfinite(factor) && factor > 0.0; }

// Two horizontally resized source rows, reused while destination rows sample
// the same source rows.
class RowCache {
 public:
  RowCache(const Kernels& k, const uint8_t* firstRow, int step, int sourceWidth,
           const ResizeTap* taps, int width, int16_t* storage)
      : k_(k), firstRow_(firstRow), step_(step), sourceWidth_(sourceWidth), taps_(taps),
        width_(width) {
    slots_[0] = storage;
    slots_[1] = storage + 3 * static_cast<ptrdiff_t>(width);
  }

  // The row `row`, keeping the slot that holds `keep`.
  const int16_t* Get(int row, int keep) {
    for (int s = 0; s < 2; ++s) {
      if (held_[s] == row) return slots_[s];
    }
    int s = held_[0] == keep ? 1 : 0;
    Fill(slots_[s], firstRow_ + static_cast<ptrdiff_t>(row) * step_);
    held_[s] = row;
    return slots_[s];
  }

 private:
  void Fill(int16_t* out, const uint8_t* src) {
    if (sourceWidth_ >= 2) {
      k_.resizeHorizontalRow(src, taps_, out, width_);
      return;
    }
    for (int x = 0; x < width_; ++x) {
      for (int c = 0; c < 3; ++c) out[3 * x + c] = static_cast<int16_t>(src[c] << 7);
    }
  }

  const Kernels& k_;
  const uint8_t* firstRow_;
  int step_;
  int sourceWidth_;
  const ResizeTap* taps_;
  int width_;
  int16_t* slots_[2];
  int held_[2] = {-1, -1};
};

}  // namespace

int Resize(const Kernels& k, const uint8_t* src, TessalineSize srcSize, int srcStep,
           TessalineRect srcRoi, uint8_t* dst, int dstStep, TessalineSize dstRoiSize,
           double xFactor, double yFactor, int interpolation) {
  int status = CheckRegion(src, 3 * static_cast<int64_t>(srcSize.width), srcSize.height, srcStep);
  if (status == TESSALINE_OK) {
    status = CheckRegion(dst, 3 * static_cast<int64_t>(dstRoiSize.width), dstRoiSize.height,
                         dstStep);
  }
  if (status != TESSALINE_OK) return status;
  if (!RectInside(srcRoi, srcSize)) return TESSALINE_BAD_SIZE;
  if (!GoodFactor(xFactor) || !GoodFactor(yFactor)) return TESSALINE_BAD_FACTOR;
  if (interpolation != TESSALINE_LINEAR) return TESSALINE_BAD_INTERPOLATION;
  if (Overlaps(src, RegionExtent(3 * static_cast<int64_t>(srcSize.width), srcSize.height, srcStep),
               dst, RegionExtent(3 * static_cast<int64_t>(dstRoiSize.width), dstRoiSize.height,
                                 dstStep))) {
    return TESSALINE_OVERLAP;
  }

  const int width = dstRoiSize.width;
  uint64_t tapBytes = static_cast<uint64_t>(width) * sizeof(ResizeTap);
  uint64_t rowBytes = 2 * 3 * static_cast<uint64_t>(width) * sizeof(int16_t);
  if (tapBytes + rowBytes > SIZE_MAX) return TESSALINE_NO_MEMORY;
  auto* taps = static_cast<ResizeTap*>(std::malloc(static_cast<size_t>(tapBytes)));
  auto* rows = static_cast<int16_t*>(std::malloc(static_cast<size_t>(rowBytes)));
  if (taps == nullptr || rows == nullptr) {
    std::free(taps);
    std::free(rows);
    return TESSALINE_NO_MEMORY;
  }

  if (srcRoi.width >= 2) BuildResizeTaps(taps, width, xFactor, srcRoi.width);
  const uint8_t* roiStart =
      src + static_cast<ptrdiff_t>(srcRoi.y) * srcStep + 3 * static_cast<ptrdiff_t>(srcRoi.x);
  RowCache cache(k, roiStart, srcStep, srcRoi.width, taps, width, rows);
  for (int y = 0; y < dstRoiSize.height; ++y) {
    SamplePoint point = SamplePointFor(y, yFactor, srcRoi.height);
    const int16_t* top = cache.Get(point.first, point.first + 1);
    const int16_t* bottom = point.weight == 0 ? top : cache.Get(point.first + 1, point.first);
    k.resizeVerticalRow(top, bottom, dst + static_cast<ptrdiff_t>(y) * dstStep, point.weight,
                        3 * width);
  }
  std::free(taps);
  std::free(rows);
  return TESSALINE_OK;
}

}  // namespace tessaline
