/*
 * Reads a PNG or BMP file into one 16-bit grey value per pixel, the top row first. ReadGreyMap
 * loads the whole file, tells the format by its bytes rather than its name, and hands them to
 * FromBmp or FromPng. FromPng exists twice, of which one is compiled: through the Windows Imaging
 * Component on Windows, through libpng elsewhere. Both check the size the file claims before they
 * allocate pixels.
 */
#include "grey_map.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

#include "announced_size.h"
#include "bmp_reader.h"
#include "file_bytes.h"

#ifdef _WIN32
#  include <windows.h>

#  include <wincodec.h>  // after windows.h, whose types it uses

#  include "../com.h"
#else
#  include <png.h>

#  include "png_decoder.h"
#endif

namespace dravik::show {
namespace {

bool LooksLikePng(const std::vector<unsigned char>& bytes) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return bytes.size() >= 8 && std::equal(kSignature, kSignature + 8, bytes.begin());
}

GreyMap FromBmp(const std::vector<unsigned char>& bytes) {
  const Picture picture = ReadBmp(bytes.data(), bytes.size(), 0);
  GreyMap map;
  map.width = picture.width;
  map.height = picture.height;
  map.values.resize(static_cast<size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    // Picture keeps its bottom row first and GreyMap its top row, so the rows are turned over:
    // with height 3, y = 0 reads stored row 2.
    const unsigned char* row =
        picture.bgr.data() + (static_cast<size_t>(picture.height) - 1 - y) * picture.width * 3;
    for (int x = 0; x < picture.width; ++x) {
      const unsigned char* p = row + 3 * static_cast<size_t>(x);
      // Pixels are stored blue, green, red. Times 257 spreads a byte over 16 bits: 255 becomes
      // 65535 and 128 becomes 32896. GreyOf's weights add up to 65536, so even white stays within
      // 32 bits.
      map.values[static_cast<size_t>(y) * picture.width + x] = GreyOf(p[2] * 257u, p[1] * 257u, p[0] * 257u);
    }
  }
  return map;
}

#ifdef _WIN32

void Check(HRESULT result, const char* step) {
  if (SUCCEEDED(result)) return;
  if (result == E_OUTOFMEMORY) throw PictureError("not enough memory to decode the picture");
  throw PictureError(std::string("corrupt PNG: ") + step + " failed");
}

GreyMap FromPng(const std::vector<unsigned char>& bytes) {
  // The stream below takes its length as a DWORD, and the cast would cut a larger size short.
  if (bytes.size() > MAXDWORD) throw PictureError("the file is too large");
  // Declared before the interface pointers, so that it is destroyed after them, on a throw too.
  ComSession session;
  Com<IWICImagingFactory> wic;
  if (!session.Usable() ||
      FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(wic.Out())))) {
    throw PictureError("the Windows Imaging Component is not available");
  }
  Com<IWICStream> stream;
  Check(wic->CreateStream(stream.Out()), "opening the stream");
  // The stream reads from bytes in place, which the caller keeps alive throughout; the const_cast
  // only satisfies the parameter's type.
  Check(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())),
        "reading");
  Com<IWICBitmapDecoder> decoder;
  Check(wic->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.Out()),
        "decoding");
  Com<IWICBitmapFrameDecode> frame;
  Check(decoder->GetFrame(0, frame.Out()), "decoding the first frame");
  UINT width = 0, height = 0;
  Check(frame->GetSize(&width, &height), "reading the size");
  // Called for its check alone, and before the resize, whose size the file's header decides.
  CheckedPictureBytes(width, height);
  GreyMap map;
  map.width = static_cast<int>(width);
  map.height = static_cast<int>(height);
  map.values.resize(size_t{width} * height);
  // Grey pictures as they are stored; colours through 16-bit samples where
  // this system converts to them, else through 8-bit ones (times 257, as
  // libpng widens them).
  WICPixelFormatGUID stored{};
  Check(frame->GetPixelFormat(&stored), "reading the pixel format");
  struct Way {
    WICPixelFormatGUID format;
    UINT bytes;
  };
  const Way ways[] = {{GUID_WICPixelFormat16bppGray, 2},
                      {GUID_WICPixelFormat8bppGray, 1},
                      {GUID_WICPixelFormat64bppRGBA, 8},
                      {GUID_WICPixelFormat32bppBGRA, 4}};
  const bool grey =
      IsEqualGUID(stored, GUID_WICPixelFormat16bppGray) || IsEqualGUID(stored, GUID_WICPixelFormat8bppGray);
  // A stored 16-bit or 8-bit grey takes only its own entry. Everything else, palettes and greys of
  // fewer bits included, skips both grey entries and tries 64 bits per pixel, then 32.
  for (const Way& way : ways) {
    const bool greyWay = way.bytes <= 2;
    if (greyWay && !IsEqualGUID(stored, way.format)) continue;
    if (!greyWay && grey) continue;
    Com<IWICFormatConverter> converter;
    if (!greyWay) {
      Check(wic->CreateFormatConverter(converter.Out()), "converting");
      if (FAILED(converter->Initialize(frame.Get(), way.format, WICBitmapDitherTypeNone, nullptr, 0.0,
                                       WICBitmapPaletteTypeCustom))) {
        continue;
      }
    }
    IWICBitmapSource* from = greyWay ? static_cast<IWICBitmapSource*>(frame.Get()) : converter.Get();
    std::vector<BYTE> row(size_t{width} * way.bytes);
    bool read = true;
    for (UINT y = 0; y < height && read; ++y) {
      const WICRect rect{0, static_cast<INT>(y), static_cast<INT>(width), 1};
      const HRESULT result = from->CopyPixels(&rect, width * way.bytes, width * way.bytes, row.data());
      if (FAILED(result)) {
        // Only a conversion that fails on its very first row falls through to the next format. A
        // later row, or a grey picture read as stored, has no such way out, and Check throws.
        if (y > 0 || greyWay) Check(result, "decoding the pixels");
        read = false;
        break;
      }
      uint16_t* out = map.values.data() + size_t{y} * width;
      for (UINT x = 0; x < width; ++x) {
        const BYTE* p = row.data() + size_t{x} * way.bytes;
        uint16_t sample[4];
        switch (way.bytes) {
          case 1:
            out[x] = static_cast<uint16_t>(p[0] * 257);
            break;
          case 2:
            std::memcpy(&out[x], p, 2);
            break;
          case 8:
            std::memcpy(sample, p, 8);
            out[x] = GreyOf(sample[0], sample[1], sample[2]);
            break;
          default:
            out[x] = GreyOf(p[2] * 257u, p[1] * 257u, p[0] * 257u);
            break;
        }
      }
    }
    if (read) return map;
  }
  throw PictureError("corrupt PNG: its pixels cannot be converted to grey");
}

#else

// 16-bit red, green, blue, alpha rows (native order) into grey.
void GreyRow(const uint16_t* rgba, int width, uint16_t* out) {
  for (int x = 0; x < width; ++x, rgba += 4) out[x] = GreyOf(rgba[0], rgba[1], rgba[2]);
}

// A libpng error jumps back to the setjmp, and the function returns false. No object with a
// destructor lives in this frame, so the jump skips none; keep it so.
bool ReadHeader(PngDecoder& d, png_uint_32& width, png_uint_32& height) {
  if (setjmp(png_jmpbuf(d.png))) return false;
  png_read_info(d.png, d.info);
  width = png_get_image_width(d.png, d.info);
  height = png_get_image_height(d.png, d.info);
  png_set_expand(d.png);
  png_set_expand_16(d.png);  // 8-bit samples times 257, as the Windows decoder gives them
  png_set_gray_to_rgb(d.png);
  // Pixels without alpha get an opaque one, so each pixel has four samples whatever the file
  // stores, as the buffer in FromPng and GreyRow expect.
  png_set_add_alpha(d.png, 0xFFFF, PNG_FILLER_AFTER);
  png_set_swap(d.png);  // 16-bit samples in the machine's order
  png_set_interlace_handling(d.png);
  png_read_update_info(d.png, d.info);
  return true;
}

GreyMap FromPng(const std::vector<unsigned char>& bytes) {
  PngDecoder d(bytes.data(), bytes.size());
  if (!d.info) throw PictureError("not enough memory to read the PNG");
  png_uint_32 width = 0, height = 0;
  if (!ReadHeader(d, width, height)) throw PictureError(std::string("corrupt PNG: ") + d.error.text);
  CheckedPictureBytes(width, height);
  // The whole picture at 8 bytes a pixel, 16,588,800 for 1920 x 1080: an interlaced file fills its
  // rows over several passes, so one row at a time would not do.
  std::vector<uint16_t> rgba(size_t{width} * height * 4);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y)
    rows[y] = reinterpret_cast<png_bytep>(rgba.data() + size_t{y} * width * 4);
  if (!ReadPngRows(d, rows.data())) throw PictureError(std::string("corrupt PNG: ") + d.error.text);
  GreyMap map;
  map.width = static_cast<int>(width);
  map.height = static_cast<int>(height);
  map.values.resize(size_t{width} * height);
  for (png_uint_32 y = 0; y < height; ++y) {
    GreyRow(rgba.data() + size_t{y} * width * 4, map.width, map.values.data() + size_t{y} * width);
  }
  return map;
}

#endif

}  // namespace

GreyMap ReadGreyMap(const std::string& path) {
  // Covers the file read and both decoders, whose buffers may throw bad_alloc, so that callers
  // meet PictureError instead.
  try {
    const std::vector<unsigned char> bytes = ReadFileBytes(path);
    if (LooksLikeBmp(bytes.data(), bytes.size())) return FromBmp(bytes);
    if (LooksLikePng(bytes)) return FromPng(bytes);
    throw PictureError("a luma map must be a PNG or BMP picture");
  } catch (const std::bad_alloc&) {
    throw PictureError("not enough memory");
  }
}

}  // namespace dravik::show
