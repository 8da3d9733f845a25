/*
 * Finds a picture's width and height in its header bytes without decoding pixels, and for PNG and
 * JPEG also works out the least file size that could hold them. AnnouncedSizeOf picks the reader
 * for a kind, and CheckAnnouncedSize holds a result against the real file size. A header cut short
 * before its size gives an empty result rather than an exception. The two HEIF functions walk
 * nested boxes with BoxAt and FindBox, one for the primary item's size and one for the place of
 * the Exif data.
 */
#include "announced_size.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "byte_reader.h"
#include "picture.h"

namespace dravik::show {
namespace {

constexpr uint64_t kDeflateMostRatio = 1032;

// Tests by division, since the product itself could wrap: 2^33 bytes a row times 2^31 rows is
// 2^64, which would come out as 0 and make a huge picture look tiny.
uint64_t SaturatedProduct(uint64_t a, uint64_t b) {
  if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a) return std::numeric_limits<uint64_t>::max();
  return a * b;
}

// b must not be 0. 17 over 8 gives 3; adding the 1 after the division avoids the overflow that a +
// b - 1 could bring.
uint64_t CeilDiv(uint64_t a, uint64_t b) {
  return a / b + (a % b != 0 ? 1 : 0);
}

// Bits a pixel of a PNG holds, from its colour type and bit depth.
uint64_t PngPixelBits(unsigned colourType, unsigned depth) {
  // Samples a pixel times the depth: RGBA (6) at 8 bits gives 32. An unknown type counts as one
  // sample, which keeps the bound low.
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
  // frame is the offset of the marker's 0xFF. Marker, length, precision, height and width take 9
  // bytes; then come the component count and three bytes for each component, the second holding
  // both sampling factors.
  if (!in.Has(frame + 9, 1)) return 0;
  const unsigned count = in.Data()[frame + 9];
  if (count == 0 || !in.Has(frame + 10, uint64_t{3} * count)) return 0;
  unsigned mostH = 0, mostV = 0;
  for (unsigned c = 0; c < count; ++c) {
    const unsigned sampling = in.Data()[frame + 10 + 3 * c + 1];
    const unsigned h = sampling >> 4, v = sampling & 15;
    // Also keeps mostH and mostV above 0, which CeilDiv divides by below.
    if (h == 0 || v == 0) return 0;  // the decoder refuses these
    mostH = std::max(mostH, h);
    mostV = std::max(mostV, v);
  }
  // A 100 x 50 picture with sampling 2x2, 1x1, 1x1 has 13 x 7 = 91 blocks in its first component
  // and 7 x 4 = 28 in each of the others. Sequential coding needs 2 * 147 = 294 bits, so 36 bytes;
  // progressive coding 28 bits, so 3 bytes.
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
  // The true asks for big-endian reads, the order of PNG, JPEG and HEIF; BMP and WebP take the
  // little-endian default.
  const ByteReader in(data, size, true);
  uint32_t width = 0, height = 0;
  if (!in.Has(12, 4) || std::memcmp(data + 12, "IHDR", 4) != 0 || !in.U32(16, width) || !in.U32(20, height)) {
    return std::nullopt;
  }
  AnnouncedSize announced{width, height};
  if (in.Has(24, 2)) {
    // Every row holds at least its whole bytes of pixels, interlaced or not.
    const uint64_t rowBytes = uint64_t{width} * PngPixelBits(data[25], data[24]) / 8;
    // An 8-bit RGB picture of 1000 x 1000 has 3,000,000 bytes of rows and needs at least 2906 in
    // the file. The filter byte before each row is left out, which can only lower the bound.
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
    // End of image or start of scan: coded data follows a scan header, not segments, so the walk
    // cannot go on.
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;
    uint32_t length = 0, height = 0, width = 0;
    in.U16(offset + 2, length);
    // Frame headers: C0 to CF, except DHT (C4), JPG (C8) and DAC (CC).
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (!in.U16(offset + 5, height) || !in.U16(offset + 7, width)) return std::nullopt;
      return AnnouncedSize{width, height, JpegLeastBytes(in, offset, marker, width, height)};
    }
    // length counts its own two bytes, so less than 2 is corrupt; a segment of length 16 moves the
    // offset by 18.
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
  // Widened to 64 bits before the sign is turned, since -2^31 has no positive twin in 32 bits. A
  // stored height of 0xFFFFFF9C is -100 and gives 100.
  const int64_t signedWidth = static_cast<int32_t>(width), signedHeight = static_cast<int32_t>(height);
  return AnnouncedSize{static_cast<uint32_t>(signedWidth < 0 ? -signedWidth : signedWidth),
                       static_cast<uint32_t>(signedHeight < 0 ? -signedHeight : signedHeight)};
}

std::optional<AnnouncedSize> WebpAnnouncedSize(const unsigned char* data, size_t size) {
  const ByteReader in(data, size);
  // 30 bytes reach to the end of the last field read below (27 to 29), which is why the later
  // reads go unchecked.
  if (!in.Has(0, 30) || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WEBP", 4) != 0) {
    return std::nullopt;
  }
  const unsigned char* chunk = data + 12;
  auto u24 = [&](size_t at) {
    return uint32_t{data[at]} | uint32_t{data[at + 1]} << 8 | uint32_t{data[at + 2]} << 16;
  };
  if (std::memcmp(chunk, "VP8X", 4) == 0) return AnnouncedSize{u24(24) + 1, u24(27) + 1};
  if (std::memcmp(chunk, "VP8L", 4) == 0) {
    if (data[20] != 0x2F) return std::nullopt;
    uint32_t bits = 0;
    in.U32(21, bits);
    // Two 14-bit fields, each one less than its side: 799 and 599 give 800 x 600.
    return AnnouncedSize{(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
  }
  if (std::memcmp(chunk, "VP8 ", 4) == 0) {
    uint32_t width = 0, height = 0;
    if (data[23] != 0x9D || data[24] != 0x01 || data[25] != 0x2A) return std::nullopt;
    in.U16(26, width);
    in.U16(28, height);
    // The top two bits of each field are a scaling hint. Unlike in the other two chunks, the sides
    // are stored as they are, not one less.
    return AnnouncedSize{width & 0x3FFF, height & 0x3FFF};
  }
  return std::nullopt;
}

std::optional<AnnouncedSize> TiffAnnouncedSize(const unsigned char* data, size_t size) {
  if (size < 8 || !((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M'))) {
    return std::nullopt;
  }
  const ByteReader in(data, size, data[0] == 'M');
  uint32_t magic = 0, ifd = 0, entries = 0;
  if (!in.U16(2, magic) || magic != 42 || !in.U32(4, ifd) || !in.U16(ifd, entries)) return std::nullopt;
  std::optional<uint32_t> width, height;
  for (uint32_t i = 0; i < entries; ++i) {
    // The sums have 64 bits, so an ifd close to 2^32 cannot wrap back into the file. Two bytes of
    // entry count come first, then 12 an entry.
    const uint64_t entry = uint64_t{ifd} + 2 + uint64_t{i} * 12;
    // A single SHORT or LONG stands in the entry itself, at byte 8. A SHORT fills the first two of
    // the four bytes, so a big-endian 100 read as a LONG would come out as 6553600.
    uint32_t tag = 0, type = 0, count = 0, value = 0;
    if (!in.U16(entry, tag) || !in.U16(entry + 2, type) || !in.U32(entry + 4, count)) return std::nullopt;
    if ((tag != 256 && tag != 257) || count != 1) continue;
    // SHORT or LONG
    if (type == 3 ? !in.U16(entry + 8, value) : type != 4 || !in.U32(entry + 8, value)) return std::nullopt;
    (tag == 256 ? width : height) = value;
    if (width && height) break;
  }
  if (!width || !height) return std::nullopt;
  return AnnouncedSize{*width, *height};
}

namespace {

// An ISO base media box: its type and where its body lies.
struct Box {
  char type[5] = "";
  // body and end are offsets from the start of the data, not from the box.
  uint64_t body = 0;
  uint64_t end = 0;
};

// The box at offset within [offset, limit), or none when it does not fit.
std::optional<Box> BoxAt(const ByteReader& in, uint64_t offset, uint64_t limit) {
  uint32_t size32 = 0;
  if (limit > in.Size() || !in.U32(offset, size32) || !in.Has(offset + 4, 4)) return std::nullopt;
  Box box;
  std::memcpy(box.type, in.Data() + offset + 4, 4);
  uint64_t size = size32;
  box.body = offset + 8;
  // A size of 1 says that a 64-bit size follows the type, which makes the header 16 bytes; a size
  // of 0 runs to the limit.
  if (size32 == 1) {
    uint32_t high = 0, low = 0;
    if (!in.U32(offset + 8, high) || !in.U32(offset + 12, low)) return std::nullopt;
    size = uint64_t{high} << 32 | low;
    box.body = offset + 16;
  } else if (size32 == 0) {
    size = limit - offset;
  }
  // A box must cover its own header and stay inside limit. Since an accepted box ends after it
  // starts, the loops that step from end to end move forward and stop.
  if (size < box.body - offset || size > limit - offset) return std::nullopt;
  box.end = offset + size;
  return box;
}

// The first child of the given type in [begin, end).
std::optional<Box> FindBox(const ByteReader& in, uint64_t begin, uint64_t end, const char* type) {
  while (begin < end) {
    const auto box = BoxAt(in, begin, end);
    if (!box) return std::nullopt;
    if (std::memcmp(box->type, type, 4) == 0) return box;
    begin = box->end;
  }
  return std::nullopt;
}

}  // namespace

std::optional<AnnouncedSize> HeifAnnouncedSize(const unsigned char* data, size_t size) {
  const ByteReader in(data, size, true);
  const auto meta = FindBox(in, 0, size, "meta");
  if (!meta) return std::nullopt;
  const uint64_t children = meta->body + 4;  // a full box: version and flags first
  const auto pitm = FindBox(in, children, meta->end, "pitm");
  const auto iprp = FindBox(in, children, meta->end, "iprp");
  if (!pitm || !iprp || !in.Has(pitm->body, 1)) return std::nullopt;
  uint32_t primary = 0;
  if (data[pitm->body] == 0 ? !in.U16(pitm->body + 4, primary) : !in.U32(pitm->body + 4, primary)) {
    return std::nullopt;
  }
  const auto ipco = FindBox(in, iprp->body, iprp->end, "ipco");
  const auto ipma = FindBox(in, iprp->body, iprp->end, "ipma");
  if (!ipco || !ipma || !in.Has(ipma->body, 4)) return std::nullopt;

  // The primary item's properties, by their 1-based place in ipco.
  const unsigned version = data[ipma->body];
  const bool wideIndex = (data[ipma->body + 3] & 1) != 0;
  uint32_t entries = 0;
  if (!in.U32(ipma->body + 4, entries)) return std::nullopt;
  uint64_t at = ipma->body + 8;
  std::optional<AnnouncedSize> found;
  bool turned = false;
  for (uint32_t e = 0; e < entries && at < ipma->end; ++e) {
    uint32_t item = 0;
    if (version < 1 ? !in.U16(at, item) : !in.U32(at, item)) return std::nullopt;
    at += version < 1 ? 2 : 4;
    if (!in.Has(at, 1)) return std::nullopt;
    const unsigned count = data[at++];
    for (unsigned a = 0; a < count; ++a) {
      uint32_t index = 0;
      if (wideIndex ? !in.U16(at, index) : !in.Has(at, 1)) return std::nullopt;
      // The top bit marks a property as essential and is no part of the index.
      index = wideIndex ? index & 0x7FFF : data[at] & 0x7Fu;
      at += wideIndex ? 2 : 1;
      // at has already moved past this entry, so those of other items are skipped without losing
      // step.
      if (item != primary || index == 0) continue;
      uint64_t property = ipco->body;
      std::optional<Box> box;
      // Index 3 passes two boxes and stops on the third; as index is at least 1 here, box is set
      // after the loop.
      for (uint32_t i = 0; i < index; ++i, property = box->end) {
        box = BoxAt(in, property, ipco->end);
        if (!box) return std::nullopt;
      }
      uint32_t width = 0, height = 0;
      if (std::memcmp(box->type, "ispe", 4) == 0 && in.U32(box->body + 4, width) &&
          in.U32(box->body + 8, height)) {
        found = AnnouncedSize{width, height};
      } else if (std::memcmp(box->type, "irot", 4) == 0 && in.Has(box->body, 1)) {
        // The low two bits count quarter turns; an odd count lays the picture on its side.
        turned = (data[box->body] & 1) != 0;
      }
    }
    if (item == primary) break;
  }
  // Done last, because the turn may be listed before or after the size: 4000 x 3000 becomes 3000 x
  // 4000.
  if (found && turned) std::swap(found->width, found->height);
  return found;
}

std::optional<FilePlace> HeifExifPlace(const unsigned char* data, size_t size) {
  const ByteReader in(data, size, true);
  const auto meta = FindBox(in, 0, size, "meta");
  if (!meta) return std::nullopt;
  const uint64_t children = meta->body + 4;
  const auto iinf = FindBox(in, children, meta->end, "iinf");
  const auto iloc = FindBox(in, children, meta->end, "iloc");
  if (!iinf || !iloc || !in.Has(iinf->body, 1) || !in.Has(iloc->body, 8)) return std::nullopt;

  // The Exif item among the item infos (infe of version 2 or 3).
  uint64_t at = iinf->body + 4 + (data[iinf->body] == 0 ? 2 : 4);
  std::optional<uint32_t> exifItem;
  while (at < iinf->end && !exifItem) {
    const auto infe = BoxAt(in, at, iinf->end);
    if (!infe) return std::nullopt;
    // Moved on before the tests that continue, or a skipped box would be read again for ever.
    at = infe->end;
    if (std::memcmp(infe->type, "infe", 4) != 0 || !in.Has(infe->body, 1)) continue;
    const unsigned version = data[infe->body];
    if (version < 2) continue;
    uint32_t item = 0;
    // After version and flags come the item number (2 bytes in version 2, else 4) and a 2-byte
    // protection index, then the type.
    const uint64_t type = infe->body + 4 + (version == 2 ? 2 : 4) + 2;
    if ((version == 2 ? !in.U16(infe->body + 4, item) : !in.U32(infe->body + 4, item)) || !in.Has(type, 4)) {
      return std::nullopt;
    }
    if (std::memcmp(data + type, "Exif", 4) == 0) exifItem = item;
  }
  if (!exifItem) return std::nullopt;

  // Its first extent in the file (construction method 0).
  auto number = [&](uint64_t offset, unsigned bytes, uint64_t& value) {
    // A width of 0 means that the field is absent and gives the value 0; iloc allows no widths but
    // 0, 4 and 8.
    if (bytes != 0 && bytes != 4 && bytes != 8) return false;
    if (!in.Has(offset, bytes)) return false;
    value = 0;
    for (unsigned i = 0; i < bytes; ++i) value = value << 8 | data[offset + i];
    return true;
  };
  const unsigned version = data[iloc->body];
  // Two widths share a byte: 0x44 means 4-byte offsets and 4-byte lengths.
  const unsigned offsetSize = data[iloc->body + 4] >> 4, lengthSize = data[iloc->body + 4] & 15;
  const unsigned baseSize = data[iloc->body + 5] >> 4;
  const unsigned indexSize = version >= 1 ? data[iloc->body + 5] & 15 : 0;
  uint64_t count = 0;
  at = iloc->body + 6;
  if (version < 2) {
    uint32_t small = 0;
    if (!in.U16(at, small)) return std::nullopt;
    count = small;
    at += 2;
  } else {
    if (!number(at, 4, count)) return std::nullopt;
    at += 4;
  }
  for (uint64_t i = 0; i < count && at < iloc->end; ++i) {
    uint64_t item = 0, method = 0, base = 0, extents = 0;
    if (version < 2) {
      uint32_t small = 0;
      if (!in.U16(at, small)) return std::nullopt;
      item = small;
      at += 2;
    } else {
      if (!number(at, 4, item)) return std::nullopt;
      at += 4;
    }
    if (version >= 1) {
      uint32_t m = 0;
      if (!in.U16(at, m)) return std::nullopt;
      method = m & 15;
      at += 2;
    }
    at += 2;  // data reference index
    if (!number(at, baseSize, base)) return std::nullopt;
    at += baseSize;
    uint32_t extentCount = 0;
    if (!in.U16(at, extentCount)) return std::nullopt;
    extents = extentCount;
    at += 2;
    const uint64_t extentBytes = uint64_t{indexSize} + offsetSize + lengthSize;
    if (item == *exifItem) {
      uint64_t offset = 0, length = 0;
      // Another method counts from somewhere other than the start of the file. The last test keeps
      // base + offset from wrapping.
      if (method != 0 || extents == 0 || !number(at + indexSize, offsetSize, offset) ||
          !number(at + indexSize + offsetSize, lengthSize, length) || offset > UINT64_MAX - base) {
        return std::nullopt;
      }
      return FilePlace{base + offset, length};
    }
    at += extents * extentBytes;
  }
  return std::nullopt;
}

std::optional<AnnouncedSize> AnnouncedSizeOf(PictureKind kind, const unsigned char* data, size_t size) {
  switch (kind) {
    case PictureKind::kBmp:
      return BmpAnnouncedSize(data, size);
    case PictureKind::kJpeg:
      return JpegAnnouncedSize(data, size);
    case PictureKind::kPng:
      return PngAnnouncedSize(data, size);
    case PictureKind::kWebp:
      return WebpAnnouncedSize(data, size);
    case PictureKind::kTiff:
      return TiffAnnouncedSize(data, size);
    case PictureKind::kHeic:
    case PictureKind::kAvif:
      return HeifAnnouncedSize(data, size);
    case PictureKind::kUnknown:
      break;
  }
  return std::nullopt;
}

}  // namespace dravik::show
