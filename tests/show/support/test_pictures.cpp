/*
 * Writes BMP, TIFF and header-only PNG files byte by byte without an image library, so that
 * headers, padding and palettes are under direct control, and also reads, writes and houses files
 * for the tests. BMP builders compute the pixel offset and row stride first, then emit header,
 * palette or masks, and rows. TIFF builders go the other way: data is appended first, and
 * AppendTiffDirectory then patches the earlier link to point at the new directory. Builders may
 * call the pattern more than once for a pixel, so it has to return the same colour each time.
 */
#include "test_pictures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "support/temp_folder.h"

namespace testpic {
namespace {

// Low byte first, as BMP wants; bits above the sixteenth are dropped.
void Put16(std::vector<unsigned char>& out, uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
// A negative int passed here wraps to two's complement, so -2 is written as FE FF FF FF. BmpFile
// relies on that for top-down heights.
void Put32(std::vector<unsigned char>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// PNG stores its lengths, sizes and checksums high byte first, unlike BMP.
void PutBe32(std::vector<unsigned char>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back((v >> shift) & 0xFF);
}

// The bitwise form of the CRC-32 that PNG uses. 0u - (crc & 1) is all ones when the low bit is set
// and 0 otherwise, so the polynomial is applied without a branch.
uint32_t Crc32Of(const std::vector<unsigned char>& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// The length counts the body alone, while the checksum covers type and body. An empty body
// therefore still gets a checksum over its four type letters. type must have at least four
// characters.
void PngChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& body) {
  PutBe32(out, static_cast<uint32_t>(body.size()));
  std::vector<unsigned char> typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  out.insert(out.end(), typed.begin(), typed.end());
  PutBe32(out, Crc32Of(typed));
}

struct TempDir {
  std::filesystem::path path;
  TempDir() : path(dravik::test::NewTempFolder("dravik-cli-test-")) {}
  ~TempDir() {
    // Taking an error code keeps remove_all from throwing out of a destructor, for instance while
    // a file in the folder is still open.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

// The sums wrap at 256: (7, 0) has red 7 * 37 + 11 = 270, stored as 14. As 37 and 53 are odd, red
// differs between any 256 neighbouring columns and green between any 256 neighbouring rows, so
// colours are unique up to 256 x 256.
Rgb Distinct(int x, int y) {
  return {static_cast<unsigned char>(x * 37 + 11), static_cast<unsigned char>(y * 53 + 7),
          static_cast<unsigned char>((x + y) * 19 + 3)};
}

// Rows follow each other without the padding to four bytes that BmpFile adds.
std::vector<unsigned char> BottomUpBgr(int width, int height, const Pattern& pattern) {
  std::vector<unsigned char> out;
  for (int row = 0; row < height; ++row) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = pattern(x, height - 1 - row);
      out.insert(out.end(), {c.b, c.g, c.r});
    }
  }
  return out;
}

std::vector<unsigned char> BmpFile(int width, int height, int bits, bool topDown, const Pattern& pattern) {
  std::vector<Rgb> palette;
  // The palette is gathered before anything is written, because its size moves the pixel offset.
  // Colours are numbered from the top row down, whichever way the rows are stored.
  if (bits <= 8) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const Rgb c = pattern(x, y);
        bool known = false;
        for (const Rgb& p : palette) known = known || p == c;
        if (!known) palette.push_back(c);
      }
    }
    // The limit is 2, 16 or 256 colours for 1, 4 or 8 bits.
    if (palette.size() > (1u << bits)) throw std::logic_error("too many colours for the bit depth");
  }
  // Rounds a row up to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
  // * 4 = 16, so 15 bytes of pixels and 1 of padding.
  const uint32_t stride = (width * bits + 31) / 32 * 4;
  // 14 bytes of file header, 40 of info header and 4 for each palette entry: two colours put the
  // pixels at byte 62.
  const uint32_t pixelOffset = 14 + 40 + static_cast<uint32_t>(palette.size()) * 4;
  std::vector<unsigned char> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, pixelOffset + stride * height);
  Put32(out, 0);
  Put32(out, pixelOffset);
  Put32(out, 40);
  Put32(out, width);
  // A negative height is how BMP marks rows stored from the top down.
  Put32(out, static_cast<uint32_t>(topDown ? -height : height));
  Put16(out, 1);
  Put16(out, bits);
  Put32(out, 0);
  Put32(out, stride * height);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, static_cast<uint32_t>(palette.size()));
  Put32(out, 0);
  for (const Rgb& p : palette) out.insert(out.end(), {p.b, p.g, p.r, 0});
  for (int row = 0; row < height; ++row) {
    const int y = topDown ? row : height - 1 - row;
    // A reader that takes padding for pixels then shows a visible colour instead of black. With 1
    // or 4 bits, unused low bits of the last pixel byte keep this filler as well.
    std::vector<unsigned char> line(stride, 0xEE);  // padding filled on purpose
    for (int x = 0; x < width; ++x) {
      const Rgb c = pattern(x, y);
      if (bits == 24 || bits == 32) {
        unsigned char* p = &line[x * (bits / 8)];
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        if (bits == 32) p[3] = 0xFF;
        continue;
      }
      // The search needs no end test because the first pass put the pattern's colours in the
      // palette. A pattern that answers differently on a second call would break that.
      unsigned index = 0;
      while (!(palette[index] == c)) ++index;
      const int bit = x * bits;
      unsigned char& byte = line[bit / 8];
      // The leftmost pixel takes the highest bits. With 4 bits, x = 3 starts at bit 12, so it goes
      // into byte 1 with shift 8 - 4 - 4 = 0, the low half.
      const int shift = 8 - bits - bit % 8;
      // The pixel's bits are cleared first, since the line starts out as filler and not as zeros.
      byte = static_cast<unsigned char>((byte & ~(((1u << bits) - 1) << shift)) | (index << shift));
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

namespace {

// v (0..255) scaled to the channel of mask, in place.
uint32_t IntoMask(unsigned v, uint32_t mask) {
  // A channel without a mask adds nothing, and the search for the lowest set bit below would not
  // end on an empty mask.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const uint32_t max = mask >> shift;
  // Adding 127 rounds to the nearest step. For mask 0x7C00, shift is 10 and max 31, so v = 128
  // gives (3968 + 127) / 255 = 16, stored as 0x4000. The mask's bits have to be contiguous for max
  // to be right.
  return ((v * max + 127) / 255) << shift;
}

}  // namespace

// The codes are copied without being checked against width, height or palette, so a test can also
// describe broken or truncated streams.
std::vector<unsigned char> RleBmpFile(int width, int height, int bits, const std::vector<Rgb>& palette,
                                      const std::vector<unsigned char>& codes) {
  const uint32_t pixelOffset = 14 + 40 + static_cast<uint32_t>(palette.size()) * 4;
  std::vector<unsigned char> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, pixelOffset + static_cast<uint32_t>(codes.size()));
  Put32(out, 0);
  Put32(out, pixelOffset);
  Put32(out, 40);
  Put32(out, width);
  Put32(out, static_cast<uint32_t>(height));
  Put16(out, 1);
  Put16(out, bits);
  // The compression field: 1 is RLE8 and 2 is RLE4.
  Put32(out, bits == 8 ? 1 : 2);
  Put32(out, static_cast<uint32_t>(codes.size()));
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, static_cast<uint32_t>(palette.size()));
  Put32(out, 0);
  for (const Rgb& p : palette) out.insert(out.end(), {p.b, p.g, p.r, 0});
  out.insert(out.end(), codes.begin(), codes.end());
  return out;
}

std::vector<unsigned char> BitfieldsBmpFile(int width, int height, int bits, const ChannelMasks& masks,
                                            int headerSize, const Pattern& pattern,
                                            const std::function<unsigned char(int, int)>& alpha) {
  const int bytesPerPixel = bits / 8;
  const uint32_t stride = (width * bits + 31) / 32 * 4;
  // A 40-byte header is followed by the three colour masks; V4 and V5 hold all four.
  const uint32_t masksAfter = headerSize == 40 ? 12 : 0;
  // Header sizes 40, 108 and 124 put the pixels at byte 66, 122 and 138.
  const uint32_t pixelOffset = 14 + headerSize + masksAfter;
  std::vector<unsigned char> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, pixelOffset + stride * height);
  Put32(out, 0);
  Put32(out, pixelOffset);
  Put32(out, headerSize);
  Put32(out, width);
  Put32(out, height);
  Put16(out, 1);
  Put16(out, bits);
  Put32(out, 3);  // bit fields
  Put32(out, stride * height);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  // The masks start at byte 54 for each header size: right after a 40-byte header, or as the first
  // fields that V4 and V5 add to it. One piece of code can therefore write both forms.
  Put32(out, masks.red);
  Put32(out, masks.green);
  Put32(out, masks.blue);
  if (headerSize > 40) {
    Put32(out, masks.alpha);
    // Fills up to exactly pixelOffset, so the rows appended next begin where the file header says.
    out.resize(14 + headerSize, 0);  // colour space and the rest left zero
  }
  for (int row = 0; row < height; ++row) {
    const int y = height - 1 - row;
    std::vector<unsigned char> line(stride, 0);
    for (int x = 0; x < width; ++x) {
      const Rgb c = pattern(x, y);
      const unsigned a = alpha ? alpha(x, y) : 255;
      // The channels are joined with OR, so the masks must not overlap.
      const uint32_t pixel = IntoMask(c.r, masks.red) | IntoMask(c.g, masks.green) |
                             IntoMask(c.b, masks.blue) | IntoMask(a, masks.alpha);
      // Low byte first; at 16 bits just the lower two bytes are stored, so the masks then have to
      // fit in 0xFFFF.
      for (int i = 0; i < bytesPerPixel; ++i)
        line[x * bytesPerPixel + i] = static_cast<unsigned char>(pixel >> (8 * i));
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

// The image data is the same whatever size is announced, so the file stays at 65 bytes: 8 of
// signature, 25 for IHDR, 20 for IDAT and 12 for IEND.
std::vector<unsigned char> PngHeaderOnly(uint32_t width, uint32_t height, unsigned char colourType) {
  std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  PutBe32(header, width);
  PutBe32(header, height);
  header.insert(header.end(), {8, colourType, 0, 0, 0});
  PngChunk(out, "IHDR", header);
  PngChunk(out, "IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  PngChunk(out, "IEND", {});
  return out;
}

namespace {

// Numbers in a TIFF file's byte order.
struct TiffBytes {
  bool big;
  std::vector<unsigned char> out;
  void U16(uint32_t v) {
    if (big) {
      out.insert(out.end(), {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)});
    } else {
      out.insert(out.end(), {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)});
    }
  }
  void U32(uint32_t v) {
    if (big) {
      U16(v >> 16);
      U16(v & 0xFFFF);
    } else {
      U16(v & 0xFFFF);
      U16(v >> 16);
    }
  }
  // Overwrites four bytes that must already exist. A scratch TiffBytes with the same byte order
  // does the encoding, so links and appended numbers cannot disagree.
  void PatchU32(size_t at, uint32_t v) {
    TiffBytes patch{big, {}};
    patch.U32(v);
    std::copy(patch.out.begin(), patch.out.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
  }
};

struct TiffEntry {
  uint16_t tag;
  uint16_t type;  // 3 SHORT, 4 LONG
  std::vector<uint32_t> values;
};

// Writes one directory at the end of `file` (values that do not fit in an
// entry first) and points `link` at it; returns where its own link is.
size_t AppendTiffDirectory(TiffBytes& file, size_t link, std::vector<TiffEntry> entries) {
  // TIFF wants entries in ascending tag order; sorting here lets callers add optional tags at the
  // end of their list.
  std::sort(entries.begin(), entries.end(),
            [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
  // 0 means that the values fit in the entry itself. It cannot be a real offset, because the file
  // already begins with its 8-byte header.
  std::vector<uint32_t> outside(entries.size(), 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    // An entry has room for four bytes. Bit depths {8, 8, 8} are three SHORTs, 6 bytes, so they
    // are written ahead of the directory and the entry holds their offset.
    const size_t bytes = entries[i].values.size() * (entries[i].type == 3 ? 2 : 4);
    if (bytes <= 4) continue;
    // TIFF offsets have to be even, hence the filler byte here and before the directory.
    if (file.out.size() % 2) file.out.push_back(0);
    outside[i] = static_cast<uint32_t>(file.out.size());
    for (uint32_t v : entries[i].values) entries[i].type == 3 ? file.U16(v) : file.U32(v);
  }
  if (file.out.size() % 2) file.out.push_back(0);
  // The directory's position is known only now, after the outside values and the filler, so the
  // link written earlier is filled in here.
  file.PatchU32(link, static_cast<uint32_t>(file.out.size()));
  file.U16(static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const TiffEntry& e = entries[i];
    file.U16(e.tag);
    file.U16(e.type);
    file.U32(static_cast<uint32_t>(e.values.size()));
    if (outside[i] != 0) {
      file.U32(outside[i]);
    } else if (e.type == 3) {
      // Short values sit at the start of the four-byte field in either byte order: a big-endian 3
      // is 00 03 00 00. Writing it with U32 would put it in the wrong half.
      file.U16(e.values[0]);
      file.U16(e.values.size() > 1 ? e.values[1] : 0);
    } else {
      file.U32(e.values[0]);
    }
  }
  // The zero link ends the chain. Returning its position lets the caller append another page,
  // which patches it.
  const size_t next = file.out.size();
  file.U32(0);
  return next;
}

TiffBytes TiffStart(bool big) {
  TiffBytes file{big, {}};
  file.out = big ? std::vector<unsigned char>{'M', 'M'} : std::vector<unsigned char>{'I', 'I'};
  file.U16(42);
  // This link is at byte 4, which is why the first call to AppendTiffDirectory passes 4.
  file.U32(0);  // first directory, patched
  return file;
}

}  // namespace

// The file is laid out as header, pixel strip, optional date and Exif directory, main directory,
// then further pages with their own pixels ahead of their directories.
std::vector<unsigned char> TiffFile(int width, int height, TiffKind kind, const Pattern& pattern,
                                    const std::function<unsigned char(int, int)>& alpha,
                                    const TiffLayout& layout) {
  const bool grey = kind == TiffKind::kGrey8 || kind == TiffKind::kGrey16;
  const bool wide = kind == TiffKind::kRgb16 || kind == TiffKind::kGrey16;
  const int samples = kind == TiffKind::kRgba8 ? 4 : grey || kind == TiffKind::kPalette8 ? 1 : 3;
  TiffBytes file = TiffStart(layout.bigEndian);
  std::vector<Rgb> palette;
  const size_t stripStart = file.out.size();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = pattern(x, y);
      std::vector<unsigned> values;
      if (grey) {
        values = {c.g};
      } else if (kind == TiffKind::kPalette8) {
        size_t index = std::find(palette.begin(), palette.end(), c) - palette.begin();
        if (index == palette.size()) palette.push_back(c);
        // Index 255 is the last that fits in a byte, so the 257th colour throws.
        if (index > 255) throw std::runtime_error("more than 256 colours for a palette TIFF");
        values = {static_cast<unsigned>(index)};
      } else {
        values = {c.r, c.g, c.b};
        if (samples == 4) values.push_back(alpha ? alpha(x, y) : 255);
      }
      // Multiplying by 257 repeats the byte, so 0x12 becomes 0x1212 and 255 becomes 65535, the
      // full 16-bit range.
      for (unsigned v : values) wide ? file.U16(v * 257) : file.out.push_back(static_cast<unsigned char>(v));
    }
  }
  const uint32_t stripBytes = static_cast<uint32_t>(file.out.size() - stripStart);
  const uint32_t bits = wide ? 16 : 8;
  // One strip holds the picture, so the rows per strip (278) equal the height. Bits per sample
  // (258) needs one value for each sample, which is why it is a vector.
  std::vector<TiffEntry> entries = {
      {256, 4, {static_cast<uint32_t>(width)}},
      {257, 4, {static_cast<uint32_t>(height)}},
      {258, 3, std::vector<uint32_t>(samples, bits)},
      {259, 3, {1}},
      {262,
       3,
       {grey                          ? 1u
        : kind == TiffKind::kPalette8 ? 3u
                                      : 2u}},
      {273, 4, {static_cast<uint32_t>(stripStart)}},
      {277, 3, {static_cast<uint32_t>(samples)}},
      {278, 4, {static_cast<uint32_t>(height)}},
      {279, 4, {stripBytes}},
      {284, 3, {1}},
  };
  if (layout.orientation != 0) entries.push_back({274, 3, {static_cast<uint32_t>(layout.orientation)}});
  if (!layout.dateTaken.empty()) {
    // The date's text, then an Exif directory of one entry pointing at it.
    if (file.out.size() % 2) file.out.push_back(0);
    const uint32_t text = static_cast<uint32_t>(file.out.size());
    file.out.insert(file.out.end(), layout.dateTaken.begin(), layout.dateTaken.end());
    file.out.push_back(0);
    if (file.out.size() % 2) file.out.push_back(0);
    const uint32_t exif = static_cast<uint32_t>(file.out.size());
    file.U16(1);
    file.U16(0x9003);
    file.U16(2);  // ASCII
    // The count includes the closing zero: 19 characters give 20. The next field is written as an
    // offset, which TIFF expects only for more than four bytes, so dateTaken needs at least four
    // characters.
    file.U32(static_cast<uint32_t>(layout.dateTaken.size() + 1));
    file.U32(text);
    file.U32(0);
    entries.push_back({0x8769, 4, {exif}});
  }
  if (samples == 4) entries.push_back({338, 3, {2}});
  if (kind == TiffKind::kPalette8) {
    // A TIFF colour map lists the reds, then the greens, then the blues, 256 of each as 16-bit
    // values. Colour 2 fills places 2, 258 and 514; unused places stay 0.
    std::vector<uint32_t> map(3 * 256, 0);
    for (size_t i = 0; i < palette.size(); ++i) {
      map[i] = palette[i].r * 257u;
      map[256 + i] = palette[i].g * 257u;
      map[512 + i] = palette[i].b * 257u;
    }
    entries.push_back({320, 3, map});
  }
  size_t link = AppendTiffDirectory(file, 4, entries);
  for (int page = 1; page < layout.pages; ++page) {
    const uint32_t start = static_cast<uint32_t>(file.out.size());
    // 2 x 2 pixels of three bytes make the 12 bytes named in tag 279. They are appended before the
    // directory so that start is known.
    file.out.insert(file.out.end(), 2 * 2 * 3, 255);
    link = AppendTiffDirectory(file, link,
                               {{256, 4, {2}},
                                {257, 4, {2}},
                                {258, 3, {8, 8, 8}},
                                {259, 3, {1}},
                                {262, 3, {2}},
                                {273, 4, {start}},
                                {277, 3, {3}},
                                {278, 4, {2}},
                                {279, 4, {12}}});
  }
  return file.out;
}

std::vector<unsigned char> TiffHeaderOnly(uint32_t width, uint32_t height) {
  TiffBytes file = TiffStart(false);
  AppendTiffDirectory(file, 4,
                      {{256, 4, {width}},
                       {257, 4, {height}},
                       {258, 3, {8, 8, 8}},
                       {259, 3, {1}},
                       {262, 3, {2}},
                       {273, 4, {8}},
                       {277, 3, {3}},
                       {278, 4, {height}},
                       {279, 4, {0}}});
  return file.out;
}

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  // UTF-8 names on both systems.
  std::ofstream file(std::filesystem::u8path(path), std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // This also catches a failed open, since writing to a failed stream leaves it failed.
  if (!file) throw std::runtime_error("cannot write " + path);
}

// Opening at the end makes tellg give the size. A file that cannot be opened yields an empty
// vector, the same as an empty file, so callers cannot tell the two apart.
std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream file(std::filesystem::u8path(path), std::ios::binary | std::ios::ate);
  if (!file) return {};
  std::vector<unsigned char> bytes(static_cast<size_t>(file.tellg()));
  file.seekg(0);
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(file.gcount()));
  return bytes;
}

// The folder is made on the first call and shared by later calls in the same process, so file
// names have to differ between tests that must not overwrite each other.
std::string TempFolder() {
  static TempDir dir;
  return dir.path.string();
}

}  // namespace testpic
