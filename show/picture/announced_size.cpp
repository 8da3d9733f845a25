#include "announced_size.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "byte_reader.h"
#include "picture.h"

namespace dravik::show {
namespace {

constexpr uint64_t kDeflateMostRatio = 1032;

uint64_t SaturatedProduct(uint64_t a, uint64_t b) {
  if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a) return std::numeric_limits<uint64_t>::max();
  return a * b;
}

uint64_t CeilDiv(uint64_t a, uint64_t b) {
  return a / b + (a % b != 0 ? 1 : 0);
}

// Bits a pixel of a PNG holds, from its colour type and bit depth.
uint64_t PngPixelBits(unsigned colourType, unsigned depth) {
  switch (colourType) {
    case 2:
      return 3 * uint64_t{depth};
    case 4:
      return 2 * uint64_t{depth};
    case 6:
      return 4 * uint64_t{depth};
    default:  // grey, palette
      return depth;
  }
}

// A Huffman-coded JPEG spends at least one bit on a block of 8 x 8 samples
// in each scan that holds it: a sequential one codes every block of every
// component with a DC and an AC code (two bits at least); a progressive one
// starts with a DC scan, whose fewest blocks are those of its smallest
// component. Other codings (arithmetic, lossless) give no such bound.
uint64_t JpegLeastBytes(const ByteReader& in, uint64_t frame, unsigned marker, uint32_t width,
                        uint32_t height) {
  const bool sequential = marker == 0xC0 || marker == 0xC1;
  if (!sequential && marker != 0xC2) return 0;
  if (!in.Has(frame + 9, 1)) return 0;
  const unsigned count = in.Data()[frame + 9];
  if (count == 0 || !in.Has(frame + 10, uint64_t{3} * count)) return 0;
  unsigned mostH = 0, mostV = 0;
  for (unsigned c = 0; c < count; ++c) {
    const unsigned sampling = in.Data()[frame + 10 + 3 * c + 1];
    const unsigned h = sampling >> 4, v = sampling & 15;
    if (h == 0 || v == 0) return 0;  // the decoder refuses these
    mostH = std::max(mostH, h);
    mostV = std::max(mostV, v);
  }
  uint64_t bits = 0, fewest = std::numeric_limits<uint64_t>::max();
  for (unsigned c = 0; c < count; ++c) {
    const unsigned sampling = in.Data()[frame + 10 + 3 * c + 1];
    const uint64_t columns = CeilDiv(CeilDiv(uint64_t{width} * (sampling >> 4), mostH), 8);
    const uint64_t rows = CeilDiv(CeilDiv(uint64_t{height} * (sampling & 15), mostV), 8);
    const uint64_t blocks = columns * rows;  // each below 2^30
    bits += 2 * blocks;
    fewest = std::min(fewest, blocks);
  }
  return (sequential ? bits : fewest) / 8;
}

}  // namespace

uint64_t DeflatedLeastBytes(uint64_t rawBytes) {
  return rawBytes / kDeflateMostRatio;
}

void CheckAnnouncedSize(const AnnouncedSize& size, uint64_t fileBytes, const char* kind) {
  CheckedPictureBytes(size.width, size.height);
  if (size.leastFileBytes <= fileBytes) return;
  throw PictureError(std::string("the ") + kind + " announces " + std::to_string(size.width) + " x " +
                     std::to_string(size.height) + " pixels, more than its " + std::to_string(fileBytes) +
                     " bytes can hold (at least " + std::to_string(size.leastFileBytes) +
                     "): the file is truncated or corrupt");
}

std::optional<AnnouncedSize> PngAnnouncedSize(const unsigned char* data, size_t size) {
  const ByteReader in(data, size, true);
  uint32_t width = 0, height = 0;
  if (!in.Has(12, 4) || std::memcmp(data + 12, "IHDR", 4) != 0 || !in.U32(16, width) || !in.U32(20, height)) {
    return std::nullopt;
  }
  AnnouncedSize announced{width, height};
  if (in.Has(24, 2)) {
    // Every row holds at least its whole bytes of pixels, interlaced or not.
    const uint64_t rowBytes = uint64_t{width} * PngPixelBits(data[25], data[24]) / 8;
    announced.leastFileBytes = DeflatedLeastBytes(SaturatedProduct(rowBytes, height));
  }
  return announced;
}

std::optional<AnnouncedSize> JpegAnnouncedSize(const unsigned char* data, size_t size) {
  const ByteReader in(data, size, true);
  uint64_t offset = 2;
  while (in.Has(offset, 4) && data[offset] == 0xFF) {
    const unsigned marker = data[offset + 1];
    if (marker == 0xFF) {  // a fill byte
      ++offset;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;
    uint32_t length = 0, height = 0, width = 0;
    in.U16(offset + 2, length);
    // Frame headers: C0 to CF, except DHT (C4), JPG (C8) and DAC (CC).
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (!in.U16(offset + 5, height) || !in.U16(offset + 7, width)) return std::nullopt;
      return AnnouncedSize{width, height, JpegLeastBytes(in, offset, marker, width, height)};
    }
    if (length < 2) return std::nullopt;
    offset += 2 + length;
  }
  return std::nullopt;
}

std::optional<AnnouncedSize> BmpAnnouncedSize(const unsigned char* data, size_t size) {
  const ByteReader in(data, size);
  uint32_t headerSize = 0, width = 0, height = 0;
  if (!in.U32(14, headerSize)) return std::nullopt;
  if (headerSize == 12) {
    if (!in.U16(18, width) || !in.U16(20, height)) return std::nullopt;
    return AnnouncedSize{width, height};
  }
  if (!in.U32(18, width) || !in.U32(22, height)) return std::nullopt;
  const int64_t signedWidth = static_cast<int32_t>(width), signedHeight = static_cast<int32_t>(height);
  return AnnouncedSize{static_cast<uint32_t>(signedWidth < 0 ? -signedWidth : signedWidth),
                       static_cast<uint32_t>(signedHeight < 0 ? -signedHeight : signedHeight)};
}

}  // namespace dravik::show
