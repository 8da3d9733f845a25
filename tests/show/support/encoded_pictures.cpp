#include "encoded_pictures.h"

#include <csetjmp>
#include <cstdio>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>

namespace testpic {
namespace {

std::vector<unsigned char> ExifSegment(int orientation) {
  // "Exif\0\0", little-endian TIFF header, IFD0 with one entry: orientation.
  std::vector<unsigned char> s = {'E', 'x',  'i',  'f', 0,
                                  0,   'I',  'I',  42,  0,
                                  8,   0,    0,    0,   1,
                                  0,   0x12, 0x01, 3,   0,
                                  1,   0,    0,    0,   static_cast<unsigned char>(orientation),
                                  0,   0,    0,    0,   0,
                                  0,   0};
  return s;
}

void Append(std::vector<unsigned char>& out, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

void PngWriteToVector(png_structp png, png_bytep data, png_size_t size) {
  Append(*static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png)), data, size);
}

}  // namespace

std::vector<unsigned char> JpegFile(int width, int height, const Pattern& pattern, int orientation,
                                    int quality) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  if (orientation > 0) {
    const std::vector<unsigned char> exif = ExifSegment(orientation);
    jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  }
  std::vector<unsigned char> row(width * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = pattern(x, y);
      row[x * 3] = c.r;
      row[x * 3 + 1] = c.g;
      row[x * 3 + 2] = c.b;
    }
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<unsigned char> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

std::vector<unsigned char> FlatGreyJpegFile(int width, int height, bool progressive) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  info.optimize_coding = TRUE;
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(width, 128);
  for (int y = 0; y < height; ++y) {
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<unsigned char> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

std::vector<unsigned char> CmykJpegFile(int width, int height, const Pattern& pattern, int black) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);  // CMYK stored as it is, with an Adobe marker
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(width * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Adobe's inverted CMYK: 255 - C is the red before black is applied.
      const Rgb c = pattern(x, y);
      row[x * 4] = c.r;
      row[x * 4 + 1] = c.g;
      row[x * 4 + 2] = c.b;
      row[x * 4 + 3] = static_cast<unsigned char>(255 - black);
    }
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<unsigned char> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

std::vector<unsigned char> PngFile(int width, int height, PngKind kind, const Pattern& pattern,
                                   const std::function<unsigned char(int, int)>& alpha) {
  std::vector<unsigned char> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) throw std::runtime_error("libpng failed to write the test picture");
  png_set_write_fn(png, &out, PngWriteToVector, nullptr);
  int colourType = PNG_COLOR_TYPE_RGB, depth = 8, channels = 3;
  std::vector<png_color> palette;
  switch (kind) {
    case PngKind::kRgba8:
      colourType = PNG_COLOR_TYPE_RGB_ALPHA;
      channels = 4;
      break;
    case PngKind::kRgb16:
      depth = 16;
      break;
    case PngKind::kGrey8:
      colourType = PNG_COLOR_TYPE_GRAY;
      channels = 1;
      break;
    case PngKind::kPalette8:
      colourType = PNG_COLOR_TYPE_PALETTE;
      channels = 1;
      break;
  }
  png_set_IHDR(png, info, width, height, depth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<std::vector<unsigned char>> rows(height,
                                               std::vector<unsigned char>(width * channels * depth / 8));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = pattern(x, y);
      unsigned char* p = &rows[y][x * channels * depth / 8];
      if (kind == PngKind::kGrey8) {
        p[0] = c.g;
      } else if (kind == PngKind::kPalette8) {
        size_t index = 0;
        while (index < palette.size() &&
               !(palette[index].red == c.r && palette[index].green == c.g && palette[index].blue == c.b)) {
          ++index;
        }
        if (index == palette.size()) palette.push_back({c.r, c.g, c.b});
        p[0] = static_cast<unsigned char>(index);
      } else if (depth == 16) {
        const unsigned char rgb[3] = {c.r, c.g, c.b};
        for (int i = 0; i < 3; ++i) p[2 * i] = p[2 * i + 1] = rgb[i];  // v * 257
      } else {
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        if (channels == 4) p[3] = alpha ? alpha(x, y) : 255;
      }
    }
  }
  if (kind == PngKind::kPalette8) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  for (auto& row : rows) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace testpic
