// A decoded picture in the writer's layout.
#ifndef DRAVIK_SHOW_PICTURE_PICTURE_H
#define DRAVIK_SHOW_PICTURE_PICTURE_H

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../fit.h"
#include "pixel_memory.h"

namespace dravik::show {

// Given the stored size, the smallest size the picture may be decoded at.
using WantedSize = std::function<Size(Size stored)>;

// width x height pixels of B,G,R; the first row is the bottom one; rows are
// exactly width x 3 bytes.
struct Picture {
  int width = 0;
  int height = 0;
  PixelBytes bgr;
};

// A picture that cannot be read; the message says why (without the path).
struct PictureError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A picture that cannot be read for want of memory ("not enough memory ...").
struct PictureMemoryError : PictureError {
  using PictureError::PictureError;
};

// Largest decoded picture accepted: 1 GiB of 3-byte pixels.
constexpr uint64_t kMaxPictureBytes = uint64_t{1} << 30;

// Throws PictureError for a size that is not positive or needs more than
// kMaxPictureBytes; returns the byte count otherwise.
size_t CheckedPictureBytes(int64_t width, int64_t height);

// A picture of this size with its pixels allocated, their values undefined
// (often those of an earlier picture): the caller writes every one. Throws
// PictureMemoryError when they cannot be had.
Picture AllocatePicture(int64_t width, int64_t height);

// One 8-bit channel of opacity alpha blended onto a background channel.
inline unsigned char BlendChannel(unsigned value, unsigned alpha, unsigned background) {
  return static_cast<unsigned char>((value * alpha + background * (255 - alpha) + 127) / 255);
}

// count pixels of B,G,R,A from bgra blended onto background (0x00BBGGRR),
// as B,G,R into bgr.
void BlendOntoBackground(const unsigned char* bgra, size_t count, unsigned background, unsigned char* bgr);

}  // namespace dravik::show

#endif
