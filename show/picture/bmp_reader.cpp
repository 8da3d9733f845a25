/*
 * Turns the bytes of a bitmap into a Picture of blue, green, red bytes, bottom row first, and
 * throws PictureError for a file it refuses. ReadHeader gathers the fields and works out where
 * masks and palette lie; ReadBmp checks them, loads the palette and then takes one of two ways.
 * Run-length files go through DecodeRunLengths twice, first to check and then to draw. The others
 * are converted row by row, through the masks or the palette unless they have 24 bits. The
 * background colour shows through alpha and where run-length codes draw nothing.
 */
#include "bmp_reader.h"

#include <cstdint>
#include <cstring>

#include "byte_reader.h"

namespace dravik::show {
namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kRgb = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;
// V3 and later headers hold an alpha mask after the three colour masks.
constexpr uint32_t kAlphaMaskEnd = 56;

struct Header {
  int64_t width = 0;
  int64_t height = 0;  // negative: top-down
  uint32_t bits = 0;
  uint32_t compression = kRgb;
  uint32_t coloursUsed = 0;
  uint32_t paletteEntrySize = 4;
  uint64_t paletteOffset = 0;
  uint64_t pixelOffset = 0;
  // These fit 32-bit pixels; ReadHeader replaces them for 16 bits. An alpha mask of 0 means no
  // alpha.
  uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};  // red, green, blue, alpha
};

Header ReadHeader(const ByteReader& in) {
  Header header;
  uint32_t pixelOffset = 0, infoSize = 0;
  if (!in.U32(10, pixelOffset) || !in.U32(kFileHeaderSize, infoSize)) {
    throw PictureError("truncated bitmap header");
  }
  header.pixelOffset = pixelOffset;
  const uint64_t info = kFileHeaderSize;
  // The 12-byte header has unsigned 16-bit sides, and palette entries of 3 bytes in place of 4.
  if (infoSize == kCoreHeaderSize) {
    uint32_t width = 0, height = 0, bits = 0;
    if (!in.U16(info + 4, width) || !in.U16(info + 6, height) || !in.U16(info + 10, bits)) {
      throw PictureError("truncated bitmap header");
    }
    header.width = width;
    header.height = height;
    header.bits = bits;
    header.paletteEntrySize = 3;
  } else if (infoSize >= 40) {
    uint32_t width = 0, height = 0, bits = 0;
    if (!in.U32(info + 4, width) || !in.U32(info + 8, height) || !in.U16(info + 14, bits) ||
        !in.U32(info + 16, header.compression) || !in.U32(info + 32, header.coloursUsed)) {
      throw PictureError("truncated bitmap header");
    }
    // Cast through int32_t, so that 0xFFFFFF9C becomes -100 rather than 4294967196.
    header.width = static_cast<int32_t>(width);
    header.height = static_cast<int32_t>(height);
    header.bits = bits;
    // Must come before the masks are read from the file, or it would undo them.
    if (bits == 16) {
      header.masks[0] = 0x7C00;  // 5-5-5 unless the masks say otherwise
      header.masks[1] = 0x03E0;
      header.masks[2] = 0x001F;
    }
    if (header.compression == kBitFields || header.compression == kAlphaBitFields) {
      // Masks follow a 40-byte header, or sit inside a larger one.
      const int count = header.compression == kAlphaBitFields || infoSize >= kAlphaMaskEnd ? 4 : 3;
      for (int i = 0; i < count; ++i) {
        if (!in.U32(info + 40 + 4 * i, header.masks[i])) throw PictureError("truncated bitmap header");
      }
      // Masks behind a 40-byte header push the palette back; a larger header's size counts them
      // already.
      if (infoSize == 40) infoSize += 4 * count;
    } else if (header.compression == kRgb && bits == 32 && infoSize >= kAlphaMaskEnd) {
      // V4 and V5 files may give their alpha this way.
      if (!in.U32(info + 52, header.masks[3])) throw PictureError("truncated bitmap header");
    }
  } else {
    throw PictureError("unknown bitmap header size " + std::to_string(infoSize));
  }
  header.paletteOffset = info + infoSize;
  return header;
}

// One channel of a 16- or 32-bit pixel through its mask, scaled to 0..255.
unsigned char MaskedChannel(uint32_t pixel, uint32_t mask) {
  // A mask of 0 has no lowest set bit, and the loop below could not find one to stop at.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const uint32_t max = mask >> shift;
  const uint32_t value = (pixel & mask) >> shift;
  // Adding max / 2 rounds to the nearest: with 5 bits, 31 gives 255 and 16 gives (4080 + 15) / 31
  // = 132. The product needs 64 bits, as a mask may span up to 32.
  return static_cast<unsigned char>((uint64_t{value} * 255 + max / 2) / max);
}

// Run-length coded rows (8 or 4 bits a pixel), from the bottom row up:
// pairs of a count and a palette index (or two 4-bit ones, taken in turn),
// or a 0 then an escape: 0 ends the row, 1 the picture, 2 moves right and up
// by the next two bytes, 3..255 gives that many indices as they are (padded
// to an even number of bytes). Pixels no code reaches show the background;
// a run or a move past its row or the picture is a corrupt file. Without a
// picture, only checks the codes.
void DecodeRunLengths(const ByteReader& in, uint64_t offset, int bits, int64_t width, int64_t height,
                      const unsigned char (&palette)[256][3], const unsigned char background[3],
                      Picture* picture) {
  unsigned char* pixels = picture ? picture->bgr.data() : nullptr;
  if (picture) {
    for (size_t i = 0; i < picture->bgr.size(); i += 3) std::memcpy(pixels + i, background, 3);
  }
  const unsigned char* data = in.Data();
  const char* kind = bits == 8 ? "RLE8" : "RLE4";
  auto corrupt = [&](const std::string& why) {
    return PictureError(std::string("corrupt ") + kind + " bitmap: " + why);
  };
  auto truncated = [&] {
    return PictureError(std::string("truncated ") + kind + " bitmap: the codes end before the picture does");
  };
  // Tests no bounds: x and y must already lie inside the picture. In the checking pass there are
  // no pixels and it does nothing.
  auto put = [&](int64_t x, int64_t y, unsigned index) {
    if (pixels == nullptr) return;
    std::memcpy(pixels + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3,
                palette[index], 3);
  };
  int64_t x = 0, y = 0;
  for (;;) {
    if (!in.Has(offset, 2)) {
      // Some writers leave out the last code after a whole last row.
      if (y >= height || (y == height - 1 && x == width)) return;
      throw truncated();
    }
    const unsigned count = data[offset], value = data[offset + 1];
    offset += 2;
    if (count > 0) {
      if (y >= height) throw corrupt("a run after the last row");
      // x never passes width, so the difference cannot be negative.
      if (count > width - x) throw corrupt("a run passes the end of row " + std::to_string(y + 1));
      for (unsigned i = 0; i < count; ++i) {
        // In RLE4 a count of 5 with the value 0x12 gives 1, 2, 1, 2, 1.
        put(x + i, y, bits == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 15));
      }
      x += count;
      continue;
    }
    if (value == 0) {  // end of the row
      // y may reach height or go past it here. A run or pixels there are refused by the later
      // tests, while the end of the picture is accepted.
      x = 0;
      ++y;
      continue;
    }
    if (value == 1) return;  // end of the picture
    if (value == 2) {
      if (!in.Has(offset, 2)) throw truncated();
      const unsigned right = data[offset], up = data[offset + 1];
      offset += 2;
      // Landing exactly on width or height is allowed; drawing from there is refused later.
      if (right > width - x || up > height - y) {
        throw corrupt("a move passes the picture");
      }
      x += right;
      y += up;
      continue;
    }
    // value indices as they are.
    const uint64_t bytes = bits == 8 ? value : (value + 1) / 2;
    if (!in.Has(offset, bytes)) throw truncated();
    if (y >= height) throw corrupt("pixels after the last row");
    if (value > width - x) throw corrupt("pixels pass the end of row " + std::to_string(y + 1));
    for (unsigned i = 0; i < value; ++i) {
      const unsigned byte = data[offset + (bits == 8 ? i : i / 2)];
      put(x + i, y, bits == 8 ? byte : (i % 2 == 0 ? byte >> 4 : byte & 15));
    }
    x += value;
    // Steps over the padding: 3 RLE8 pixels take 3 bytes and 1 of padding, while 3 RLE4 pixels fit
    // in 2 bytes and need none.
    offset += bytes + bytes % 2;
  }
}

}  // namespace

bool LooksLikeBmp(const unsigned char* data, size_t size) {
  return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

Picture ReadBmp(const unsigned char* data, size_t size, unsigned background) {
  const ByteReader in(data, size);
  const Header header = ReadHeader(in);
  const uint32_t bits = header.bits;
  const bool masked = bits == 16 || bits == 32;
  const bool fields = header.compression == kBitFields || header.compression == kAlphaBitFields;
  const bool runLengths = header.compression == kRle8 || header.compression == kRle4;
  if (runLengths && bits != (header.compression == kRle8 ? 8u : 4u)) {
    throw PictureError("corrupt bitmap: " + std::to_string(bits) + " bits a pixel cannot be " +
                       (header.compression == kRle8 ? "RLE8" : "RLE4"));
  }
  if (header.compression != kRgb && !runLengths && !(fields && masked)) {
    throw PictureError("compressed bitmaps of this kind are not supported");
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    throw PictureError(std::to_string(bits) + "-bit bitmaps are not supported");
  }
  const bool topDown = header.height < 0;
  const int64_t width = header.width;
  const int64_t height = topDown ? -header.height : header.height;
  if (width <= 0 || height <= 0) throw PictureError("the bitmap header gives no pixels");
  if (runLengths && topDown) throw PictureError("corrupt bitmap: run-length rows are stored bottom-up only");
  // Stops a size past the limit before the stride and the pixel bytes are worked out from it.
  CheckedPictureBytes(width, height);

  // Entries the file leaves out stay black, and 256 of them cover an index of up to 8 bits, so the
  // pixel loops need no index test.
  unsigned char palette[256][3] = {};
  if (bits <= 8) {
    // The palette has the room between the headers and the pixels. With a palette at 54 and pixels
    // at 1078, 1024 / 4 gives 256 entries; pixels at or before the palette leave none.
    const uint64_t available = header.pixelOffset > header.paletteOffset
                                   ? (header.pixelOffset - header.paletteOffset) / header.paletteEntrySize
                                   : 0;
    // A stored count of 0 stands for the full 2^bits. The result is cut to 256, the size of the
    // array, and then to the room there is.
    uint64_t count = header.coloursUsed ? header.coloursUsed : (uint64_t{1} << bits);
    if (count > 256) count = 256;
    if (count > available) count = available;
    if (!in.Has(header.paletteOffset, count * header.paletteEntrySize)) {
      throw PictureError("truncated bitmap palette");
    }
    for (uint64_t i = 0; i < count; ++i) {
      std::memcpy(palette[i], data + header.paletteOffset + i * header.paletteEntrySize, 3);
    }
  }

  // background holds red in its lowest byte; the array is turned to blue first, as the pixels are.
  const unsigned backgroundBgr[3] = {(background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF};
  if (runLengths) {
    const unsigned char backgroundBytes[3] = {static_cast<unsigned char>(backgroundBgr[0]),
                                              static_cast<unsigned char>(backgroundBgr[1]),
                                              static_cast<unsigned char>(backgroundBgr[2])};
    // The codes are checked whole before the picture is allocated.
    DecodeRunLengths(in, header.pixelOffset, static_cast<int>(bits), width, height, palette, backgroundBytes,
                     nullptr);
    Picture picture = AllocatePicture(width, height);
    DecodeRunLengths(in, header.pixelOffset, static_cast<int>(bits), width, height, palette, backgroundBytes,
                     &picture);
    return picture;
  }

  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) /
  // 32 * 4 gives 16 bytes.
  const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  // This test covers the pixel reads further down, which look at no bounds or results of their
  // own.
  if (!in.Has(header.pixelOffset, stride * static_cast<uint64_t>(height))) {
    throw PictureError("truncated bitmap: the pixels end before " + std::to_string(height) + " rows of " +
                       std::to_string(width));
  }
  // A mask whose every pixel is 0 marks no alpha at all, as in many files.
  const uint32_t alphaMask = header.masks[3];
  bool alpha = false;
  // Ends at the first pixel with alpha. The alpha mask can be set for 16 and 32 bits alone, so the
  // else below means 32.
  for (int64_t row = 0; alphaMask != 0 && !alpha && row < height; ++row) {
    for (int64_t x = 0; x < width && !alpha; ++x) {
      uint32_t pixel = 0;
      if (bits == 16) {
        in.U16(header.pixelOffset + row * stride + x * 2, pixel);
      } else {
        in.U32(header.pixelOffset + row * stride + x * 4, pixel);
      }
      alpha = (pixel & alphaMask) != 0;
    }
  }

  Picture picture = AllocatePicture(width, height);
  for (int64_t row = 0; row < height; ++row) {
    // Of three top-down rows, row 0 takes stored row 2.
    const int64_t storedRow = topDown ? height - 1 - row : row;  // row counts from the bottom
    const unsigned char* source = data + header.pixelOffset + storedRow * stride;
    unsigned char* target = picture.bgr.data() + row * width * 3;
    if (bits == 24) {
      // Stored as blue, green, red already; copying width * 3 bytes leaves the row's padding
      // behind.
      std::memcpy(target, source, static_cast<size_t>(width) * 3);
      continue;
    }
    for (int64_t x = 0; x < width; ++x, target += 3) {
      if (masked) {
        uint32_t pixel = 0;
        if (bits == 16) {
          in.U16(source - data + x * 2, pixel);
        } else {
          in.U32(source - data + x * 4, pixel);
        }
        target[0] = MaskedChannel(pixel, header.masks[2]);
        target[1] = MaskedChannel(pixel, header.masks[1]);
        target[2] = MaskedChannel(pixel, header.masks[0]);
        if (alpha) {
          const unsigned opacity = MaskedChannel(pixel, alphaMask);
          for (int c = 0; c < 3; ++c) target[c] = BlendChannel(target[c], opacity, backgroundBgr[c]);
        }
      } else {
        const uint64_t bit = static_cast<uint64_t>(x) * bits;
        const unsigned byte = source[bit / 8];
        // The leftmost pixel sits in the highest bits: at 4 bits a pixel, x = 0 shifts by 4 for
        // the high half of the byte and x = 1 by 0 for the low half.
        const unsigned index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        std::memcpy(target, palette[index], 3);
      }
    }
  }
  return picture;
}

}  // namespace dravik::show
