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
Rgb Distinct(int x, int y);

// B,G,R bytes of a pattern, bottom row first, as the writer wants them.
std::vector<unsigned char> BottomUpBgr(int width, int height, const Pattern& pattern);

// A BMP file; bits 1, 4 or 8 use a palette of the pattern's first colours
// (pixel colours are looked up in it and must be there).
std::vector<unsigned char> BmpFile(int width, int height, int bits, bool topDown, const Pattern& pattern);

// A run-length BMP (bits 8: RLE8, 4: RLE4) with this palette and these
// codes after it, as they are; negative heights are written as given.
std::vector<unsigned char> RleBmpFile(int width, int height, int bits, const std::vector<Rgb>& palette,
                                      const std::vector<unsigned char>& codes);

// Channel masks of a bit-field BMP; alpha 0 for none.
struct ChannelMasks {
  uint32_t red, green, blue, alpha;
};

// A bottom-up BMP of 16 or 32 bits a pixel through `masks`, with a header of
// headerSize bytes: 40 (the masks after it), 108 (V4) or 124 (V5). alpha(x,
// y) is the opacity stored (opaque when null).
std::vector<unsigned char> BitfieldsBmpFile(int width, int height, int bits, const ChannelMasks& masks,
                                            int headerSize, const Pattern& pattern,
                                            const std::function<unsigned char(int, int)>& alpha = nullptr);

// A PNG signature and header announcing any size (8 bits a channel, RGB
// unless told), with an empty image.
std::vector<unsigned char> PngHeaderOnly(uint32_t width, uint32_t height, unsigned char colourType = 2);

// An uncompressed TIFF of one strip. kRgba8 has unassociated alpha from
// alpha(x, y); 16-bit samples hold v x 257; grey is the pattern's green;
// kPalette8 looks its colours up as BmpFile does. orientation 0: no tag.
// Each further page is a 2 x 2 white picture.
enum class TiffKind {
  kRgb8,
  kRgba8,
  kRgb16,
  kGrey8,
  kGrey16,
  kPalette8
};
struct TiffLayout {
  int orientation = 0;
  int pages = 1;
  bool bigEndian = false;
  std::string dateTaken;  // "YYYY:MM:DD HH:MM:SS" in an Exif directory; empty: none
};
std::vector<unsigned char> TiffFile(int width, int height, TiffKind kind, const Pattern& pattern,
                                    const std::function<unsigned char(int, int)>& alpha = nullptr,
                                    const TiffLayout& layout = {});

// A TIFF header and first directory announcing any size, without pixels.
std::vector<unsigned char> TiffHeaderOnly(uint32_t width, uint32_t height);

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> ReadFile(const std::string& path);

// A folder of its own under the system's temporary folder, removed at exit.
std::string TempFolder();

}  // namespace testpic

#endif
