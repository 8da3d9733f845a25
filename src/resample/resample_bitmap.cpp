// ResampleBitmap: a bilinear copy of a picture at a new size, width a multiple of 4.
#include <cstdlib>

#include "Dravik.h"
#include "imaging/imaging.h"

extern "C" DRAVIK_API int ResampleBitmap(const unsigned char* picture, BITMAPINFOHEADER header,
                                         unsigned char** resampled, int newWidth, int newHeight) {
  if (resampled == nullptr) return 0;
  *resampled = nullptr;
  long long width = header.biWidth;
  long long height = header.biHeight < 0 ? -static_cast<long long>(header.biHeight) : header.biHeight;
  long long resultWidth = (static_cast<long long>(newWidth) + 3) & ~3LL;
  if (picture == nullptr || !dravik::imaging::PictureSizeFits(width, height) ||
      !dravik::imaging::PictureSizeFits(resultWidth, newHeight)) {
    return 0;
  }
  auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(3 * resultWidth * newHeight)));
  if (buffer == nullptr) return 0;
  // The resize needs working memory of its own; without it nothing is scaled.
  if (!dravik::imaging::Stretch(
          dravik::imaging::Picture{picture, static_cast<int>(width), static_cast<int>(height)},
          dravik::imaging::Canvas{buffer, static_cast<int>(resultWidth), newHeight})) {
    std::free(buffer);
    return 0;
  }
  *resampled = buffer;
  return 1;
}
