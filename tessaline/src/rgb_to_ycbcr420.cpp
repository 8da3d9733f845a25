/*
 * Converts an RGB image to a full-size Y plane and Cb and Cr planes halved both ways, checking all
 * regions before the kernel writes two rows at a time.
 */
#include "operations.h"
#include "region.h"

namespace tessaline {

int RgbToYCbCr420(const Kernels& k, const uint8_t* src, int srcStep, uint8_t* const dst[3],
                  const int dstStep[3], TessalineSize roi) {
  if (dst == nullptr || dstStep == nullptr) return TESSALINE_NULL_POINTER;
  int status = CheckRegion(src, 3 * static_cast<int64_t>(roi.width), roi.height, srcStep);
  if (status != TESSALINE_OK) return status;
  status = CheckRegion(dst[0], roi.width, roi.height, dstStep[0]);
  // Odd sizes round up: width 5 gives 3 chroma samples.
  int chromaWidth = roi.width / 2 + roi.width % 2;
  int chromaHeight = roi.height / 2 + roi.height % 2;
  // A failed luma check skips this loop and is returned below.
  for (int p = 1; p < 3 && status == TESSALINE_OK; ++p) {
    status = CheckRegion(dst[p], chromaWidth, chromaHeight, dstStep[p]);
  }
  if (status != TESSALINE_OK) return status;

  for (int cy = 0; cy < chromaHeight; ++cy) {
    const int y = 2 * cy;
    // Widened before multiplying so that large images do not overflow int.
    const uint8_t* top = src + static_cast<ptrdiff_t>(y) * srcStep;
    uint8_t* luma = dst[0] + static_cast<ptrdiff_t>(y) * dstStep[0];
    // An odd last row pairs with itself.
    const bool pair = y + 1 < roi.height;
    // For height 5, the last call has y = 4 and passes that row and its luma twice.
    k.rgbToYuvRows(top, pair ? top + srcStep : top, luma, pair ? luma + dstStep[0] : luma,
                   dst[1] + static_cast<ptrdiff_t>(cy) * dstStep[1],
                   dst[2] + static_cast<ptrdiff_t>(cy) * dstStep[2], roi.width);
  }
  return TESSALINE_OK;
}

}  // namespace tessaline
