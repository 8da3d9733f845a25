// Windows bitmaps: 1, 4, 8, 16, 24 and 32 bits, bottom-up or top-down, and
// run-length coded ones of 8 and 4 bits.
#ifndef DRAVIK_SHOW_PICTURE_BMP_READER_H
#define DRAVIK_SHOW_PICTURE_BMP_READER_H

#include <cstddef>

#include "picture.h"

namespace dravik::show {

bool LooksLikeBmp(const unsigned char* data, size_t size);

// 16- and 32-bit pixels go through their channel masks (5-5-5 for 16-bit
// files without); an alpha mask is honoured, pixels blended onto background
// (0x00BBGGRR), as are the pixels a run-length bitmap (RLE8, RLE4) leaves
// out. Throws PictureError for a file that is truncated, corrupt or of a
// kind not read here (JPEG or PNG inside a bitmap, Huffman-coded ones).
Picture ReadBmp(const unsigned char* data, size_t size, unsigned background = 0);

}  // namespace dravik::show

#endif
