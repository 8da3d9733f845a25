// Turns and mirrors a picture as its EXIF orientation asks.
#ifndef DRAVIK_SHOW_PICTURE_ORIENTATION_H
#define DRAVIK_SHOW_PICTURE_ORIENTATION_H

#include "picture.h"

namespace dravik::show {

// True for the orientations (5..8) that swap width and height.
bool OrientationSwapsSides(int orientation);

// The picture as it is meant to be seen; orientations outside 2..8 leave it.
Picture ApplyOrientation(Picture picture, int orientation);

}  // namespace dravik::show

#endif
