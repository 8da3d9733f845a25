#include "png_reader.h"

#include <csetjmp>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <png.h>

#include "png_decoder.h"

namespace dravik::show {
namespace {

// Reads the header and sets the transforms that give 8-bit B,G,R(,A).
// Returns false on a libpng error (message in the decoder).
bool ReadHeader(PngDecoder& d, png_uint_32& width, png_uint_32& height, bool& alpha) {
  if (setjmp(png_jmpbuf(d.png))) return false;
  png_read_info(d.png, d.info);
  width = png_get_image_width(d.png, d.info);
  height = png_get_image_height(d.png, d.info);
  const png_byte colour = png_get_color_type(d.png, d.info);
  alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(d.png, d.info, PNG_INFO_tRNS) != 0;
  png_set_strip_16(d.png);
  png_set_packing(d.png);
  png_set_expand(d.png);  // palette, low-depth grey and tRNS to 8-bit (with alpha)
  png_set_gray_to_rgb(d.png);
  png_set_bgr(d.png);
  png_set_interlace_handling(d.png);
  png_read_update_info(d.png, d.info);
  return true;
}

// Rows of B,G,R,A one at a time, each blended onto the background into its
// row of the picture (the file's top row last in memory): no picture-sized
// buffer of four bytes a pixel. For files that are not interlaced.
bool ReadBlendedRows(PngDecoder& d, std::vector<unsigned char>& row, unsigned background, Picture& picture) {
  if (setjmp(png_jmpbuf(d.png))) return false;
  const size_t width = static_cast<size_t>(picture.width);
  for (int y = 0; y < picture.height; ++y) {
    png_read_row(d.png, row.data(), nullptr);
    BlendOntoBackground(row.data(), width, background,
                        picture.bgr.data() + static_cast<size_t>(picture.height - 1 - y) * width * 3);
  }
  png_read_end(d.png, nullptr);
  return true;
}

// libpng says "Out of memory" when its allocations fail, zlib
// "insufficient memory" (after the chunk's name).
[[noreturn]] void Fail(const PngDecoder& d) {
  if (std::strcmp(d.error.text, "Out of memory") == 0 || std::strstr(d.error.text, "insufficient memory")) {
    throw PictureMemoryError("not enough memory to decode the PNG");
  }
  throw PictureError(std::string("corrupt PNG: ") + d.error.text);
}

}  // namespace

Picture ReadPng(const unsigned char* data, size_t size, unsigned background) {
  PngDecoder d(data, size);
  if (!d.info) throw PictureMemoryError("not enough memory to read the PNG");

  png_uint_32 width = 0, height = 0;
  bool alpha = false;
  if (!ReadHeader(d, width, height, alpha)) Fail(d);
  Picture picture = AllocatePicture(width, height);
  if (alpha && png_get_interlace_type(d.png, d.info) == PNG_INTERLACE_NONE) {
    std::vector<unsigned char> row;
    try {
      row.resize(size_t{width} * 4);
    } catch (const std::bad_alloc&) {
      throw PictureMemoryError("not enough memory to decode the PNG");
    }
    if (!ReadBlendedRows(d, row, background, picture)) Fail(d);
    return picture;
  }
  const size_t channels = alpha ? 4 : 3;
  std::vector<unsigned char> withAlpha;
  if (alpha) withAlpha.resize(size_t{width} * height * 4);
  unsigned char* pixels = alpha ? withAlpha.data() : picture.bgr.data();
  // The top row of the file lands in the last row of memory.
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels + (size_t{height} - 1 - y) * width * channels;
  if (!ReadPngRows(d, rows.data())) Fail(d);

  if (alpha) BlendOntoBackground(withAlpha.data(), size_t{width} * height, background, picture.bgr.data());
  return picture;
}

}  // namespace dravik::show
