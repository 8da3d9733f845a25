// Pictures the tests make: pixel patterns and the files that hold them.
#ifndef DRAVIK_TESTS_CLI_TEST_PICTURES_H
#define DRAVIK_TESTS_CLI_TEST_PICTURES_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testpic {

struct Rgb {
  unsigned char r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Colour of pixel (x, y), y counted from the top.
using Pattern = std::function<Rgb(int x, int y)>;

// A distinct colour for every pixel of a small picture.
Rgb distinct(int x, int y);

// B,G,R bytes of a pattern, bottom row first, as the writer wants them.
std::vector<unsigned char> bottom_up_bgr(int width, int height, const Pattern& pattern);

// A BMP file; bits 1, 4 or 8 use a palette of the pattern's first colours
// (pixel colours are looked up in it and must be there).
std::vector<unsigned char> bmp_file(int width, int height, int bits, bool top_down, const Pattern& pattern);

// A PNG signature and header announcing any size, with an empty image.
std::vector<unsigned char> png_header_only(uint32_t width, uint32_t height);

void write_file(const std::string& path, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> read_file(const std::string& path);

// A folder of its own under the system's temporary folder, removed at exit.
std::string temp_dir();

}  // namespace testpic

#endif
