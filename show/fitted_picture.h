// A picture ready for the writer: reduced with the show's filter or enlarged
// with ResampleBitmap when the fit asks for it, otherwise as it was read.
#ifndef DRAVIK_SHOW_FITTED_PICTURE_H
#define DRAVIK_SHOW_FITTED_PICTURE_H

#include <cstdlib>
#include <memory>
#include <vector>

#include "fit.h"
#include "picture/picture.h"

namespace dravik::show {

struct FreeBuffer {
  void operator()(unsigned char* buffer) const { std::free(buffer); }
};

struct FittedPicture {
  Picture read;                                          // as read, or reduced; empty once resampled
  std::unique_ptr<unsigned char, FreeBuffer> resampled;  // malloc'd scaled copy
  std::vector<unsigned char> drawn;                      // or a frame the show drew
  Size size{0, 0};

  const unsigned char* Pixels() const {
    return resampled ? resampled.get() : !drawn.empty() ? drawn.data() : read.bgr.data();
  }
};

// Throws PictureError when the scaled copy cannot be allocated.
FittedPicture FitPicture(Picture picture, Size frame, FitMode mode, double pixelAspect);

}  // namespace dravik::show

#endif
