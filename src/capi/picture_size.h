// The picture checks the C door runs before a call reads a picture: the
// size first, then the caller's byte count.
#ifndef DRAVIK_CAPI_PICTURE_SIZE_H
#define DRAVIK_CAPI_PICTURE_SIZE_H

#include <cstdint>

#include "dravik_c.h"
#include "imaging/imaging.h"

namespace dravik::capi {

// DRAVIK_ERROR_REFUSED for a size the writer cannot use, DRAVIK_ERROR_ARGUMENT
// when `bytes` is below the picture's 3 x width x height, else DRAVIK_OK.
inline int32_t CheckPicture(uint64_t bytes, long long width, long long height) {
  if (!imaging::PictureSizeFits(width, height)) return DRAVIK_ERROR_REFUSED;
  // Below 2^31 once the size fits.
  const uint64_t needed = 3 * static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  return bytes < needed ? DRAVIK_ERROR_ARGUMENT : DRAVIK_OK;
}

}  // namespace dravik::capi

#endif
