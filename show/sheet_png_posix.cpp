/*
 * Encodes a B, G, R picture with libpng into a growing byte vector in memory. EncodePng owns the
 * libpng structures through Encoder and builds the row pointers, and Encode runs the libpng calls
 * in the order they need. An error in those calls comes back as false, which EncodePng turns into
 * an EncodeError.
 */
#include <csetjmp>
#include <string>
#include <vector>

#include <png.h>

#include "png_error.h"
#include "sheet_png.h"

namespace dravik::show {
namespace {

struct Encoder {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<unsigned char> bytes;
  PngError error;
  // Frees both structures on a throw as well as on a return; with png still null libpng does
  // nothing.
  ~Encoder() { png_destroy_write_struct(&png, &info); }
};

void Append(png_structp png, png_bytep data, png_size_t count) {
  std::vector<unsigned char>& bytes = static_cast<Encoder*>(png_get_io_ptr(png))->bytes;
  bytes.insert(bytes.end(), data, data + count);
}

// A real function that does nothing, because for a null one libpng would use its default, which
// flushes the io pointer as a FILE.
void Flush(png_structp) {}

// The rows, between setjmp and any object with a destructor.
bool Encode(Encoder& e, int width, int height, png_bytepp rows) {
  // Returns 0 when first called; a libpng error that jumps back arrives here again with a nonzero
  // value.
  if (setjmp(png_jmpbuf(e.png))) return false;
  png_set_write_fn(e.png, &e, Append, Flush);
  png_set_IHDR(e.png, e.info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(e.png, e.info);
  // The pixels come as B, G, R and the file holds R, G, B, so libpng swaps them while writing.
  png_set_bgr(e.png);
  png_write_image(e.png, rows);
  png_write_end(e.png, nullptr);
  return true;
}

}  // namespace

std::vector<unsigned char> EncodePng(int width, int height, const unsigned char* bgr) {
  Encoder e;
  e.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &e.error, OnPngError, OnPngWarning);
  if (e.png) e.info = png_create_info_struct(e.png);
  if (!e.info) throw EncodeError("not enough memory to encode the PNG");
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) {
    // The cast makes the whole product size_t, so large pictures do not overflow int. At width
    // 1920, row 2 starts at byte 11520.
    rows[y] = const_cast<png_bytep>(bgr + static_cast<size_t>(y) * 3 * width);
  }
  try {
    if (!Encode(e, width, height, rows.data()))
      throw EncodeError(std::string("cannot encode the PNG: ") + e.error.text);
  } catch (const std::bad_alloc&) {
    throw EncodeError("not enough memory to encode the PNG");
  }
  return std::move(e.bytes);
}

}  // namespace dravik::show
