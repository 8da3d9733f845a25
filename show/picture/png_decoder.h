// A libpng read struct over a file's bytes in memory, its errors kept as
// text (Linux only).
#ifndef DRAVIK_SHOW_PICTURE_PNG_DECODER_H
#define DRAVIK_SHOW_PICTURE_PNG_DECODER_H

#ifndef _WIN32
#  include <csetjmp>
#  include <cstddef>
#  include <cstring>

#  include <png.h>

#  include "../png_error.h"

namespace dravik::show {

struct PngDecoder {
  // png and info stay null when libpng has no memory for them.
  PngDecoder(const unsigned char* bytes, size_t count) : data(bytes), size(count) {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
    if (png == nullptr) return;
    info = png_create_info_struct(png);
    png_set_read_fn(png, this, Read);
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  }
  ~PngDecoder() { png_destroy_read_struct(&png, &info, nullptr); }
  PngDecoder(const PngDecoder&) = delete;
  PngDecoder& operator=(const PngDecoder&) = delete;

  png_structp png = nullptr;
  png_infop info = nullptr;
  PngError error;

 private:
  static void Read(png_structp png, png_bytep out, png_size_t count) {
    PngDecoder& d = *static_cast<PngDecoder*>(png_get_io_ptr(png));
    if (count > d.size - d.offset) png_error(png, "the file ends early");
    std::memcpy(out, d.data + d.offset, count);
    d.offset += count;
  }

  const unsigned char* data;
  size_t size;
  size_t offset = 0;
};

// Reads the rest of the picture into rows; false on a libpng error (its
// message in the decoder).
inline bool ReadPngRows(PngDecoder& d, png_bytepp rows) {
  if (setjmp(png_jmpbuf(d.png))) return false;
  png_read_image(d.png, rows);
  png_read_end(d.png, nullptr);
  return true;
}

}  // namespace dravik::show

#endif
#endif
