// libpng's errors kept as text for the show's messages (Linux only).
#ifndef DRAVIK_SHOW_PNG_ERROR_H
#define DRAVIK_SHOW_PNG_ERROR_H

#ifndef _WIN32
#  include <cstdio>

#  include <png.h>

namespace dravik::show {

// The error pointer of a read or write struct made with OnPngError.
struct PngError {
  char text[200] = "";
};

// Keeps libpng's message in the PngError and returns to the setjmp.
inline void OnPngError(png_structp png, png_const_charp text) {
  auto* error = static_cast<PngError*>(png_get_error_ptr(png));
  std::snprintf(error->text, sizeof error->text, "%s", text);
  png_longjmp(png, 1);
}

// Warnings are not shown.
inline void OnPngWarning(png_structp, png_const_charp) {}

}  // namespace dravik::show

#endif
#endif
