/*
 * Turns a pattern function into finished JPEG, PNG, WebP, HEIC or AVIF bytes in memory by driving
 * the real encoder libraries. A builder asks the pattern for the colour at (x, y), packs it the
 * way its library expects, encodes, and returns the file as a vector. The shorter JPEG functions
 * fill a JpegLayout and hand over to the full one; WebP and HEIF both start from the RGBA buffer
 * made by RgbaOf. PNG and HEIF output arrives through callbacks that append to a vector, while
 * libjpeg and the WebP muxer hand back buffers that are copied and then released.
 */
#include "encoded_pictures.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include <jpeglib.h>
#include <libheif/heif.h>
#include <png.h>
#include <webp/encode.h>
#include <webp/mux.h>

namespace testpic {
namespace {

// Offsets in the TIFF part count from the first 'I', not from 'E', so the 8 points just past the
// 8-byte TIFF header. The tag's value is a little-endian SHORT: orientation 6 becomes 6, 0 and two
// filler bytes. The last four zeros say that no directory follows, which makes 32 bytes in total.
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

// Shared by the PNG and HEIF callbacks, which receive untyped or borrowed memory; the bytes are
// copied, so the library may reuse its buffer afterwards.
void Append(std::vector<unsigned char>& out, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

// The io pointer is the vector that PngFile registers with png_set_write_fn; it has to outlive the
// last write call.
void PngWriteToVector(png_structp png, png_bytep data, png_size_t size) {
  Append(*static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png)), data, size);
}

}  // namespace

// The order follows libjpeg's rules: size and input colour space first, then the defaults derived
// from them, then changes to those defaults, then start, markers, rows and finish.
std::vector<unsigned char> JpegFile(int width, int height, const Pattern& pattern, const JpegLayout& layout) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0, libjpeg allocates the memory itself and enlarges it as needed.
  // Both variables hold their final values after jpeg_finish_compress, and freeing the buffer is
  // left to this function.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  const bool cmyk = layout.cmykBlack >= 0;
  // Grey wins when both grey and cmykBlack are set; the pixel loop tests them in the same order.
  info.input_components = layout.grey ? 1 : cmyk ? 4 : 3;
  info.in_color_space = layout.grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&info);  // CMYK stored as it is, with an Adobe marker
  if (layout.quality > 0) {
    jpeg_set_quality(&info, layout.quality, TRUE);
  } else {
    // Leaves the quantisation tables from jpeg_set_defaults in place and has libjpeg compute
    // Huffman tables for this picture, which costs an extra pass but saves bytes.
    info.optimize_coding = TRUE;
  }
  // Has to come after jpeg_set_defaults, which resets the restart interval to 0.
  info.restart_interval = layout.restart;
  if (layout.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  // libjpeg accepts extra markers only between jpeg_start_compress and the first scanline, so the
  // Exif segment has to be written here.
  if (layout.orientation > 0) {
    const std::vector<unsigned char> exif = ExifSegment(layout.orientation);
    jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  }
  const int channels = info.input_components;
  std::vector<unsigned char> row(static_cast<size_t>(width) * channels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = pattern(x, y);
      unsigned char* p = &row[static_cast<size_t>(x) * channels];
      if (layout.grey) {
        p[0] = c.g;
        continue;
      }
      // Adobe's inverted CMYK: 255 - C is the red before black is applied.
      p[0] = c.r, p[1] = c.g, p[2] = c.b;
      // Inverted like the other three: black 0 stores 255 (no ink), black 55 stores 200 and black
      // 255 stores 0.
      if (cmyk) p[3] = static_cast<unsigned char>(255 - layout.cmykBlack);
    }
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  // Finishing writes out what is still buffered and settles buffer and size. Destroying the
  // compressor does not free that buffer, so it is copied and then freed by hand.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<unsigned char> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

std::vector<unsigned char> JpegFile(int width, int height, const Pattern& pattern, int orientation,
                                    int quality) {
  JpegLayout layout;
  layout.orientation = orientation;
  layout.quality = quality;
  return JpegFile(width, height, pattern, layout);
}

std::vector<unsigned char> FlatGreyJpegFile(int width, int height, bool progressive) {
  JpegLayout layout;
  layout.grey = true;
  // Quality 0 picks the branch with optimised Huffman tables.
  layout.quality = 0;
  layout.progressive = progressive;
  return JpegFile(
      width, height,
      [](int, int) {
        // JPEG subtracts 128 from a sample before its transform, so this shade gives 0 in every
        // coefficient and the blocks cost next to nothing.
        return Rgb{128, 128, 128};
      },
      layout);
}

// black has to be 0 to 255: a negative value would select RGB in JpegFile, and a larger one would
// wrap when narrowed to a byte.
std::vector<unsigned char> CmykJpegFile(int width, int height, const Pattern& pattern, int black) {
  JpegLayout layout;
  layout.cmykBlack = black;
  return JpegFile(width, height, pattern, layout);
}

std::vector<unsigned char> PngFile(int width, int height, PngKind kind, const Pattern& pattern,
                                   const std::function<unsigned char(int, int)>& alpha) {
  std::vector<unsigned char> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) throw std::runtime_error("libpng failed to write the test picture");
  png_set_write_fn(png, &out, PngWriteToVector, nullptr);
  // The starting values describe 8-bit RGB; the cases below change just what differs from that.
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
  // The whole picture is kept because the palette is complete only after the last pixel, yet PLTE
  // must precede the image data. A row of 5 kRgb16 pixels takes 5 * 3 * 16 / 8 = 30 bytes.
  std::vector<std::vector<unsigned char>> rows(height,
                                               std::vector<unsigned char>(width * channels * depth / 8));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = pattern(x, y);
      unsigned char* p = &rows[y][x * channels * depth / 8];
      if (kind == PngKind::kGrey8) {
        p[0] = c.g;
      } else if (kind == PngKind::kPalette8) {
        // Colours are numbered in order of first appearance. If the search runs off the end, index
        // equals the old size, which is the slot the new colour then takes.
        size_t index = 0;
        while (index < palette.size() &&
               !(palette[index].red == c.r && palette[index].green == c.g && palette[index].blue == c.b)) {
          ++index;
        }
        if (index == palette.size()) palette.push_back({c.r, c.g, c.b});
        p[0] = static_cast<unsigned char>(index);
      } else if (depth == 16) {
        const unsigned char rgb[3] = {c.r, c.g, c.b};
        // Both bytes of a sample are equal, so byte order does not matter: 0x80 becomes 0x8080, or
        // 128 * 257 = 32896.
        for (int i = 0; i < 3; ++i) p[2 * i] = p[2 * i + 1] = rgb[i];  // v * 257
      } else {
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        if (channels == 4) p[3] = alpha ? alpha(x, y) : 255;
      }
    }
  }
  // png_write_info emits the palette, so it has to be set before that call.
  if (kind == PngKind::kPalette8) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  for (auto& row : rows) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace testpic

namespace testpic {
namespace {

// Four bytes a pixel, top row first, without row padding; a null alpha gives 255.
std::vector<unsigned char> RgbaOf(int width, int height, const Pattern& pattern,
                                  const std::function<unsigned char(int, int)>& alpha) {
  std::vector<unsigned char> rgba;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = pattern(x, y);
      rgba.insert(rgba.end(), {c.r, c.g, c.b, alpha ? alpha(x, y) : static_cast<unsigned char>(255)});
    }
  }
  return rgba;
}

void CheckHeif(heif_error error) {
  if (error.code != heif_error_Ok) throw std::runtime_error(std::string("libheif: ") + error.message);
}

// The message in the returned error is a bare pointer, so it has to outlive the call; a string
// literal does.
heif_error HeifToVector(heif_context*, const void* data, size_t size, void* out) {
  Append(*static_cast<std::vector<unsigned char>*>(out), data, size);
  return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

}  // namespace

std::vector<unsigned char> WebpFile(int width, int height, const Pattern& pattern, bool lossless,
                                    const std::function<unsigned char(int, int)>& alpha, int frames) {
  const std::vector<unsigned char> rgba = RgbaOf(width, height, pattern, alpha);
  WebPConfig config;
  if (!WebPConfigInit(&config)) throw std::runtime_error("libwebp: wrong version");
  config.lossless = lossless ? 1 : 0;
  // For lossless files libwebp reads quality as compression effort, so 50 loses no detail there;
  // for lossy files it is the picture quality.
  config.quality = lossless ? 50 : 90;
  // Keeps the colours under fully transparent pixels, which libwebp may otherwise change to save
  // space.
  config.exact = 1;
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
  WebPPicture picture;
  WebPPictureInit(&picture);
  picture.use_argb = 1;
  picture.width = width;
  picture.height = height;
  bool ok = encoder != nullptr;
  // Filling the alpha bytes with 255 too makes the later frames opaque white.
  const std::vector<unsigned char> white(rgba.size(), 255);
  for (int frame = 0; ok && frame < frames; ++frame) {
    // Timestamps are in milliseconds, so frames start at 0, 100, 200 and so on. A failure clears
    // ok, which ends the loop.
    ok = WebPPictureImportRGBA(&picture, (frame == 0 ? rgba : white).data(), width * 4) &&
         WebPAnimEncoderAdd(encoder, &picture, frame * 100, &config);
  }
  WebPData data;
  WebPDataInit(&data);
  // The null picture marks the end, and its timestamp gives the last frame its duration: three
  // frames end at 300. This has to come before assembling.
  ok = ok && WebPAnimEncoderAdd(encoder, nullptr, frames * 100, nullptr) &&
       WebPAnimEncoderAssemble(encoder, &data);
  // On failure the range is empty. Throwing waits until the data, picture and encoder are
  // released, since these have no owning wrappers.
  std::vector<unsigned char> out(data.bytes, data.bytes + (ok ? data.size : 0));
  WebPDataClear(&data);
  WebPPictureFree(&picture);
  WebPAnimEncoderDelete(encoder);
  if (!ok) throw std::runtime_error("libwebp failed to write the test picture");
  return out;
}

std::vector<unsigned char> HeifFile(int width, int height, HeifCodec codec, const Pattern& pattern,
                                    const std::function<unsigned char(int, int)>& alpha,
                                    const std::vector<unsigned char>& exif) {
  const std::vector<unsigned char> rgba = RgbaOf(width, height, pattern, alpha);
  // The libheif objects in owning pointers are released even when CheckHeif throws. They go in
  // reverse order of declaration, so the context is released last.
  std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(), heif_context_free);
  heif_image* image = nullptr;
  CheckHeif(heif_image_create(width, height, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &image));
  std::unique_ptr<heif_image, void (*)(const heif_image*)> owned(image, heif_image_release);
  CheckHeif(heif_image_add_plane(image, heif_channel_interleaved, width, height, 8));
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  const int channels = alpha ? 4 : 3;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The source has four bytes a pixel even without alpha, of which three are then copied. Rows
      // in the plane are stride bytes apart, which may exceed width * channels. At width 10, pixel
      // (2, 1) is read from byte 48 and, without alpha, written at stride + 6.
      std::copy_n(&rgba[(size_t{static_cast<size_t>(y)} * width + x) * 4], channels,
                  plane + static_cast<size_t>(y) * stride + x * channels);
    }
  }
  heif_encoder* encoder = nullptr;
  CheckHeif(heif_context_get_encoder_for_format(
      context.get(), codec == HeifCodec::kHevc ? heif_compression_HEVC : heif_compression_AV1, &encoder));
  std::unique_ptr<heif_encoder, void (*)(heif_encoder*)> ownedEncoder(encoder, heif_encoder_release);
  CheckHeif(heif_encoder_set_lossy_quality(encoder, 95));
  // The result is not checked, so an AV1 encoder that rejects this setting is used as it is.
  if (codec == HeifCodec::kAv1) heif_encoder_set_parameter_integer(encoder, "speed", 9);
  heif_encoding_options* options = heif_encoding_options_alloc();
  options->save_alpha_channel = alpha ? 1 : 0;
  heif_image_handle* handle = nullptr;
  const heif_error encoded = heif_context_encode_image(context.get(), image, encoder, options, &handle);
  // Freed before the result is checked, because CheckHeif may throw and nothing else owns the
  // options.
  heif_encoding_options_free(options);
  CheckHeif(encoded);
  std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> ownedHandle(
      handle, heif_image_handle_release);
  // The metadata is attached to the encoded image's handle, so this has to follow encoding and
  // precede writing the context.
  if (!exif.empty()) {
    CheckHeif(
        heif_context_add_exif_metadata(context.get(), handle, exif.data(), static_cast<int>(exif.size())));
  }
  std::vector<unsigned char> out;
  heif_writer writer{1, HeifToVector};
  CheckHeif(heif_context_write(context.get(), &writer, &out));
  return out;
}

}  // namespace testpic
