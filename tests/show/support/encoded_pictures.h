// JPEG, PNG, WebP, HEIC and AVIF files made with their libraries (Linux builds).
#ifndef DRAVIK_TESTS_CLI_ENCODED_PICTURES_H
#define DRAVIK_TESTS_CLI_ENCODED_PICTURES_H

#include <vector>

#include "test_pictures.h"

namespace testpic {

// How JpegFile stores the pattern.
struct JpegLayout {
  int orientation = 0;  // 0: no Exif segment; 1..8: an APP1 Exif segment with that tag
  int quality = 95;     // 0: libjpeg's default tables, with optimised Huffman tables
  bool grey = false;    // one channel: the pattern's green
  int cmykBlack = -1;   // 0..255: CMYK as Adobe's programs write it, with this much black ink
  bool progressive = false;
  unsigned restart = 0;  // MCUs between restart markers; 0: none
};
std::vector<unsigned char> JpegFile(int width, int height, const Pattern& pattern, const JpegLayout& layout);

// Colour 4:2:0, sequential.
std::vector<unsigned char> JpegFile(int width, int height, const Pattern& pattern, int orientation = 0,
                                    int quality = 95);

// A grey JPEG of one shade with optimised Huffman tables: as few bytes as a
// JPEG of its size can have (sequential, or progressive).
std::vector<unsigned char> FlatGreyJpegFile(int width, int height, bool progressive);

// A CMYK JPEG as Adobe's programs write it (inverted, with their marker):
// the pattern's colours, darkened by `black` ink (0: none).
std::vector<unsigned char> CmykJpegFile(int width, int height, const Pattern& pattern, int black);

// 8-bit RGBA (alpha from alpha(x, y)), or 16-bit RGB, or 8-bit grey.
enum class PngKind {
  kRgba8,
  kRgb16,
  kGrey8,
  kPalette8
};
std::vector<unsigned char> PngFile(int width, int height, PngKind kind, const Pattern& pattern,
                                   const std::function<unsigned char(int, int)>& alpha = nullptr);

// A WebP, lossless or at quality 90; with alpha(x, y) it has alpha. With
// frames above 1, an animation whose further frames are white.
std::vector<unsigned char> WebpFile(int width, int height, const Pattern& pattern, bool lossless,
                                    const std::function<unsigned char(int, int)>& alpha = nullptr,
                                    int frames = 1);

// An HEIC (HEVC) or AVIF (AV1) file at high quality, made with libheif;
// with alpha(x, y) it has an alpha plane.
enum class HeifCodec {
  kHevc,
  kAv1
};
// exif, when given, is a TIFF structure stored as the image's Exif item.
std::vector<unsigned char> HeifFile(int width, int height, HeifCodec codec, const Pattern& pattern,
                                    const std::function<unsigned char(int, int)>& alpha = nullptr,
                                    const std::vector<unsigned char>& exif = {});

}  // namespace testpic

#endif
