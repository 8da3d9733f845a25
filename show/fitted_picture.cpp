#include "fitted_picture.h"

#include <string>

#include "Dravik.h"

namespace dravik::show {

FittedPicture FitPicture(Picture picture, Size frame, FitMode mode, double pixelAspect) {
  FittedPicture fitted;
  const FitPlan plan = PlanFit({picture.width, picture.height}, frame, mode, pixelAspect);
  if (!plan.resample) {
    fitted.size = {picture.width, picture.height};
    fitted.read = std::move(picture);
    return fitted;
  }
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = picture.width;
  header.biHeight = picture.height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  unsigned char* resampled = nullptr;
  ResampleBitmap(picture.bgr.data(), header, &resampled, plan.target.width, plan.target.height);
  if (!resampled) {
    throw PictureMemoryError("not enough memory to scale the picture to " +
                             std::to_string(plan.target.width) + " x " + std::to_string(plan.target.height) +
                             " pixels");
  }
  fitted.resampled.reset(resampled);
  // ResampleBitmap rounds the width up to a multiple of 4.
  fitted.size = {(plan.target.width + 3) / 4 * 4, plan.target.height};
  return fitted;
}

}  // namespace dravik::show
