// A picture encoded as a PNG file's bytes: libpng on Linux, the Windows
// Imaging Component on Windows.
#ifndef DRAVIK_SHOW_SHEET_PNG_H
#define DRAVIK_SHOW_SHEET_PNG_H

#include <stdexcept>
#include <vector>

namespace dravik::show {

// The encoder failed; the message says why.
struct EncodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// width x height pixels of B, G, R, top row first, rows of 3 x width bytes,
// as an 8-bit RGB PNG. Throws EncodeError.
std::vector<unsigned char> EncodePng(int width, int height, const unsigned char* bgr);

}  // namespace dravik::show

#endif
