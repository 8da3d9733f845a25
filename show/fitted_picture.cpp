/*
 * Carries out the plan from PlanFit along one of three paths: the picture is moved through
 * untouched, reduced by ReducePicture, or resampled by ResampleBitmap. The result owns its pixels
 * either in read or in resampled, and size describes whichever is filled. Failed scaling is thrown
 * as PictureMemoryError naming the wanted size.
 */
#include "fitted_picture.h"

#include <string>

#include "Dravik.h"
#include "reduce.h"

namespace dravik::show {

FittedPicture FitPicture(Picture picture, Size frame, FitMode mode, double pixelAspect) {
  FittedPicture fitted;
  const FitPlan plan = PlanFit({picture.width, picture.height}, frame, mode, pixelAspect);
  if (!plan.resample) {
    fitted.size = {picture.width, picture.height};
    fitted.read = std::move(picture);
    return fitted;
  }
  // The resampler's rule: the width rounded up to a multiple of 4.
  const Size rounded{(plan.target.width + 3) / 4 * 4, plan.target.height};
  if (rounded.width < picture.width || rounded.height < picture.height) {
    // Smaller in either direction: our own filter, so that detail does not
    // alias (the resampler samples).
    const std::string scaleFailed = "not enough memory to scale the picture to " +
                                    std::to_string(rounded.width) + " x " + std::to_string(rounded.height) +
                                    " pixels";
    Picture reduced;
    try {
      reduced = AllocatePicture(rounded.width, rounded.height);
    } catch (const PictureMemoryError&) {
      // Thrown anew so that the message names the scaling and its size.
      throw PictureMemoryError(scaleFailed);
    }
    if (!ReducePicture(picture.bgr.data(), picture.width, picture.height, reduced.bgr.data(), rounded.width,
                       rounded.height)) {
      throw PictureMemoryError(scaleFailed);
    }
    fitted.read = std::move(reduced);
    fitted.size = rounded;
    return fitted;
  }
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = picture.width;
  // A positive height means rows stored bottom first, as Picture keeps them.
  header.biHeight = picture.height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  unsigned char* resampled = nullptr;
  // Gets the unrounded width, as the resampler rounds by itself; size below must state the rounded
  // one to match the buffer's rows.
  ResampleBitmap(picture.bgr.data(), header, &resampled, plan.target.width, plan.target.height);
  if (!resampled) {
    throw PictureMemoryError("not enough memory to scale the picture to " +
                             std::to_string(plan.target.width) + " x " + std::to_string(plan.target.height) +
                             " pixels");
  }
  // Takes over the buffer, which FreeBuffer releases with std::free.
  fitted.resampled.reset(resampled);
  fitted.size = rounded;
  return fitted;
}

}  // namespace dravik::show
