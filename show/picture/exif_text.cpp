/*
 * Collects a picture's date, description and title into one PictureWords. ReadPictureWords tells
 * JPEG from PNG by the leading bytes, and the matching walker steps through segments or chunks
 * until the pixels, the end or a length that does not fit. Exif bodies go to ReadTiffWords and XMP
 * packets to XmpTitle. The walk goes on after a find, since the two lie in separate segments, so a
 * later value replaces an earlier one. Bad data ends the reading without an error, and fields
 * filled by then stay filled.
 */
#include "exif_text.h"

#include <cstdint>
#include <cstring>

#include "byte_reader.h"

namespace dravik::show {
namespace {

constexpr uint32_t kDescriptionTag = 0x010E;
constexpr uint32_t kExifIfdTag = 0x8769;
constexpr uint32_t kDateTimeOriginalTag = 0x9003;
constexpr uint32_t kAsciiType = 2;
constexpr uint32_t kLongType = 4;
constexpr size_t kMostTextBytes = 1024;
// IFD entries read at most, in case a file claims more.
constexpr uint32_t kMostEntries = 512;
constexpr unsigned char kExifSignature[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr char kXmpSignature[] = "http://ns.adobe.com/xap/1.0/";

// An ASCII entry's bytes up to its first NUL, at most kMostTextBytes.
std::string AsciiValue(const ByteReader& in, uint64_t entry) {
  uint32_t count = 0;
  if (!in.U32(entry + 4, count) || count == 0) return {};
  uint64_t offset = entry + 8;
  // Up to 4 bytes lie in the entry itself, longer texts elsewhere: count 4 reads at entry + 8,
  // count 20 follows the offset stored there.
  if (count > 4) {
    uint32_t pointer = 0;
    if (!in.U32(entry + 8, pointer)) return {};
    offset = pointer;
  }
  // Clamped before the bounds check, so a text declared as 5000 bytes needs just its first 1024 to
  // be present.
  const uint64_t length = count < kMostTextBytes ? count : kMostTextBytes;
  if (!in.Has(offset, length)) return {};
  const char* text = reinterpret_cast<const char*>(in.Data() + offset);
  return std::string(text, strnlen(text, static_cast<size_t>(length)));
}

// Reads the IFD at ifd; sets exifIfd when it points to one.
void ReadIfd(const ByteReader& in, uint32_t ifd, PictureWords& words, uint32_t* exifIfd) {
  uint32_t entries = 0;
  if (!in.U16(ifd, entries)) return;
  if (entries > kMostEntries) entries = kMostEntries;
  for (uint32_t i = 0; i < entries; ++i) {
    const uint64_t entry = uint64_t{ifd} + 2 + uint64_t{i} * 12;
    uint32_t tag = 0, type = 0;
    if (!in.U16(entry, tag) || !in.U16(entry + 2, type)) return;
    if (tag == kDescriptionTag && type == kAsciiType) {
      words.description = AsciiValue(in, entry);
    } else if (tag == kDateTimeOriginalTag && type == kAsciiType) {
      words.dateTaken = AsciiValue(in, entry);
    } else if (tag == kExifIfdTag && type == kLongType && exifIfd != nullptr) {
      in.U32(entry + 8, *exifIfd);
    }
  }
}

// The first rdf:li inside dc:title of an XMP packet.
std::string XmpTitle(const char* data, size_t size) {
  const std::string xmp(data, size < (size_t{1} << 20) ? size : (size_t{1} << 20));
  const size_t title = xmp.find("<dc:title");
  if (title == std::string::npos) return {};
  const size_t li = xmp.find("<rdf:li", title);
  const size_t end = xmp.find("</dc:title>", title);
  // An item past the closing tag belongs to another property and must not pass for the title.
  if (li == std::string::npos || (end != std::string::npos && li > end)) return {};
  const size_t open = xmp.find('>', li);
  if (open == std::string::npos) return {};
  const size_t close = xmp.find("</rdf:li>", open);
  if (close == std::string::npos) return {};
  std::string text = xmp.substr(open + 1, std::min(close - open - 1, kMostTextBytes));
  // The five entities XML always has.
  static const struct {
    const char* entity;
    char c;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    bool replaced = false;
    // Decoded text is not scanned again, so an escaped ampersand followed by "lt;" comes out as
    // those four characters, not as a bracket. The index moves by n - 1 because the loop adds the
    // last step.
    for (const auto& e : kEntities) {
      const size_t n = std::strlen(e.entity);
      if (text.compare(i, n, e.entity) == 0) {
        out += e.c;
        i += n - 1;
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i];
  }
  return out;
}

void ReadJpeg(const unsigned char* data, size_t size, PictureWords& words) {
  const ByteReader in(data, size, true);
  // The caller has already matched the two-byte start marker.
  uint64_t offset = 2;
  for (;;) {
    while (in.Has(offset, 2) && data[offset] == 0xFF && data[offset + 1] == 0xFF) ++offset;
    if (!in.Has(offset, 4) || data[offset] != 0xFF) return;
    const unsigned marker = data[offset + 1];
    if (marker == 0xDA || marker == 0xD9) return;
    uint32_t length = 0;
    in.U16(offset + 2, length);
    if (length < 2 || !in.Has(offset + 2, length)) return;
    const unsigned char* body = data + offset + 4;
    const size_t bodySize = length - 2;
    if (marker == 0xE1 && bodySize >= sizeof kExifSignature &&
        std::memcmp(body, kExifSignature, sizeof kExifSignature) == 0) {
      ReadTiffWords(body + sizeof kExifSignature, bodySize - sizeof kExifSignature, words);
    } else if (marker == 0xE1 && bodySize >= sizeof kXmpSignature &&
               std::memcmp(body, kXmpSignature, sizeof kXmpSignature) == 0) {
      // sizeof counts the literal's closing NUL, which the segment also carries after its
      // signature, so the packet starts right behind it.
      words.title = XmpTitle(reinterpret_cast<const char*>(body) + sizeof kXmpSignature,
                             bodySize - sizeof kXmpSignature);
    }
    offset += 2 + length;
  }
}

void ReadPng(const unsigned char* data, size_t size, PictureWords& words) {
  const ByteReader in(data, size, true);
  uint64_t offset = 8;
  for (;;) {
    uint32_t length = 0;
    // A chunk is length, type, body and a 4-byte checksum, which must be present but is not
    // compared. An empty chunk thus takes 12 bytes.
    if (!in.U32(offset, length) || !in.Has(offset + 8, uint64_t{length} + 4)) return;
    const unsigned char* type = data + offset + 4;
    const unsigned char* body = data + offset + 8;
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) return;
    // The body starts directly with the byte-order mark, without the signature that JPEG puts
    // before it.
    if (std::memcmp(type, "eXIf", 4) == 0) ReadTiffWords(body, length, words);
    static const char kXmpKeyword[] = "XML:com.adobe.xmp";
    if (std::memcmp(type, "iTXt", 4) == 0 && length > sizeof kXmpKeyword &&
        std::memcmp(body, kXmpKeyword, sizeof kXmpKeyword) == 0) {
      // Keyword, NUL, compression flag and method, language, NUL, translated keyword, NUL, text.
      const char* p = reinterpret_cast<const char*>(body) + sizeof kXmpKeyword;
      const char* end = reinterpret_cast<const char*>(body) + length;
      // The first byte is the compression flag. Compressed text is passed over, as nothing here
      // inflates it.
      if (end - p >= 2 && p[0] == 0) {
        p += 2;
        // Skips the language and the translated keyword. Both may be empty, so 00 00 00 00 before
        // the packet is flag, method and two empty fields. When a NUL is missing, p lands on end
        // and no title is read.
        for (int field = 0; field < 2 && p < end; ++field) {
          const void* nul = std::memchr(p, 0, static_cast<size_t>(end - p));
          p = nul == nullptr ? end : static_cast<const char*>(nul) + 1;
        }
        if (p < end) words.title = XmpTitle(p, static_cast<size_t>(end - p));
      }
    }
    offset += uint64_t{length} + 12;
  }
}

}  // namespace

void ReadTiffWords(const unsigned char* data, size_t size, PictureWords& words) {
  if (size < 8) return;
  bool bigEndian;
  if (data[0] == 'I' && data[1] == 'I') {
    bigEndian = false;
  } else if (data[0] == 'M' && data[1] == 'M') {
    bigEndian = true;
  } else {
    return;
  }
  const ByteReader in(data, size, bigEndian);
  uint32_t magic = 0, ifd = 0;
  if (!in.U16(2, magic) || magic != 42 || !in.U32(4, ifd)) return;
  uint32_t exifIfd = 0;
  ReadIfd(in, ifd, words, &exifIfd);
  // Read second, so its values win where both directories hold a tag. The nullptr keeps a further
  // pointer from being followed, which limits the depth to two directories and rules out loops.
  if (exifIfd != 0 && exifIfd != ifd) ReadIfd(in, exifIfd, words, nullptr);
}

PictureWords ReadPictureWords(const unsigned char* data, size_t size) {
  PictureWords words;
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size >= 4 && data[0] == 0xFF && data[1] == 0xD8) {
    ReadJpeg(data, size, words);
  } else if (size >= 8 && std::memcmp(data, kPng, 8) == 0) {
    ReadPng(data, size, words);
  }
  // Other kinds of file, TIFF among them, come back with all fields empty.
  return words;
}

}  // namespace dravik::show
