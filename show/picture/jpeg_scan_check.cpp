#include "jpeg_scan_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace dravik::show {
namespace {

// Bytes after a scan's last code that libjpeg-turbo may have taken into its
// bit buffer on the way to the marker, and so passes over without a word.
constexpr size_t kHiddenBytes = 7;

// A Huffman table as canonical codes: for each length, the largest code
// and where its symbols start.
struct Table {
  bool defined = false;
  int32_t maxCode[18] = {};
  int32_t offset[17] = {};
  std::vector<unsigned char> symbols;
};

struct Component {
  unsigned id = 0;
  unsigned h = 1, v = 1;
  unsigned dcTable = 0, acTable = 0;
};

// Reads the coded bits of a scan: stuffed zero bytes dropped, ending at the
// first marker. Bits asked for past it are counted as missing.
class Bits {
 public:
  Bits(const unsigned char* data, size_t size, size_t at) : data_(data), size_(size), at_(at) {}

  int Bit() {
    if (count_ == 0) Load();
    if (count_ == 0) {
      missing_ = true;
      return 0;
    }
    --count_;
    return (byte_ >> count_) & 1;
  }
  uint32_t Take(unsigned n) {
    uint32_t value = 0;
    for (unsigned i = 0; i < n; ++i) value = (value << 1) | static_cast<uint32_t>(Bit());
    return value;
  }
  bool Missing() const { return missing_; }
  // Drops what is left of the byte being read.
  void Align() { count_ = 0; }
  // Bytes before the next marker that no code used, and where that marker is
  // (size when none).
  size_t UnusedBytes(size_t& marker) const {
    size_t unused = 0, i = at_;
    for (;;) {
      while (i < size_ && data_[i] != 0xFF) ++i, ++unused;
      if (i >= size_) break;
      size_t j = i;
      while (j < size_ && data_[j] == 0xFF) ++j;  // fill bytes
      if (j < size_ && data_[j] == 0) {
        unused += 2;
        i = j + 1;
        continue;
      }
      marker = j;
      return unused;
    }
    marker = size_;
    return unused;
  }
  size_t At() const { return at_; }
  void Seek(size_t at) {
    at_ = at;
    count_ = 0;
    missing_ = false;
  }

 private:
  void Load() {
    if (at_ >= size_) return;
    const unsigned char c = data_[at_];
    if (c == 0xFF) {
      if (at_ + 1 < size_ && data_[at_ + 1] == 0) {
        byte_ = 0xFF;
        count_ = 8;
        at_ += 2;
      }
      return;  // a marker: no more bits
    }
    byte_ = c;
    count_ = 8;
    ++at_;
  }

  const unsigned char* data_;
  size_t size_;
  size_t at_;
  unsigned byte_ = 0;
  unsigned count_ = 0;
  bool missing_ = false;
};

// The symbol of the next code; false for a code the table does not have.
bool Decode(Bits& bits, const Table& table, unsigned& symbol) {
  int32_t code = 0;
  for (int length = 1; length <= 16; ++length) {
    code = (code << 1) | bits.Bit();
    if (code <= table.maxCode[length]) {
      const int32_t index = table.offset[length] + code;
      if (index < 0 || static_cast<size_t>(index) >= table.symbols.size()) return false;
      symbol = table.symbols[static_cast<size_t>(index)];
      return true;
    }
  }
  return false;
}

bool ReadTables(const unsigned char* s, size_t length, Table (&dc)[4], Table (&ac)[4]) {
  size_t i = 0;
  while (i < length) {
    if (length - i < 17) return false;
    const unsigned kind = s[i] >> 4, id = s[i] & 15;
    if (kind > 1 || id > 3) return false;
    Table& table = kind == 0 ? dc[id] : ac[id];
    size_t total = 0;
    for (int l = 1; l <= 16; ++l) total += s[i + l];
    if (total > 256 || length - i - 17 < total) return false;
    table = Table{};
    table.defined = true;
    table.symbols.assign(s + i + 17, s + i + 17 + total);
    int32_t code = 0, index = 0;
    for (int l = 1; l <= 16; ++l) {
      const int32_t n = s[i + l];
      table.offset[l] = index - code;
      code += n;
      index += n;
      table.maxCode[l] = n ? code - 1 : -1;
      code <<= 1;
    }
    i += 17 + total;
  }
  return true;
}

std::string ExtraneousText(size_t bytes, unsigned marker) {
  char text[80];
  std::snprintf(text, sizeof text, "%zu extraneous bytes before marker 0x%02X", bytes, marker);
  return text;
}

}  // namespace

std::optional<std::string> JpegScanFault(const unsigned char* data, size_t size) {
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return std::nullopt;
  Table dc[4], ac[4];
  std::vector<Component> components;
  unsigned width = 0, height = 0, mostH = 1, mostV = 1, restartInterval = 0;
  bool sequential = false;
  size_t at = 2;
  for (;;) {
    // Bytes before a marker that are no part of it.
    size_t discarded = 0;
    while (at < size && data[at] != 0xFF) ++at, ++discarded;
    while (at < size && data[at] == 0xFF) ++at;
    if (at >= size) return std::nullopt;  // the end is the truncation check's
    const unsigned marker = data[at++];
    if (discarded != 0) return ExtraneousText(discarded, marker);
    if (marker == 0xD9) return std::nullopt;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (size - at < 2) return std::nullopt;
    const size_t length = (size_t{data[at]} << 8) | data[at + 1];
    if (length < 2 || size - at < length) return std::nullopt;
    const unsigned char* s = data + at + 2;
    const size_t body = length - 2;
    at += length;
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      sequential = marker == 0xC0 || marker == 0xC1;
      if (!sequential || body < 6 || s[0] != 8) return std::nullopt;
      height = (unsigned{s[1]} << 8) | s[2];
      width = (unsigned{s[3]} << 8) | s[4];
      const unsigned count = s[5];
      if (width == 0 || height == 0 || count == 0 || body < 6 + 3 * size_t{count}) return std::nullopt;
      components.clear();
      for (unsigned c = 0; c < count; ++c) {
        Component component;
        component.id = s[6 + 3 * c];
        component.h = s[7 + 3 * c] >> 4;
        component.v = s[7 + 3 * c] & 15;
        if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4) return std::nullopt;
        mostH = std::max(mostH, component.h);
        mostV = std::max(mostV, component.v);
        components.push_back(component);
      }
    } else if (marker == 0xC4) {
      if (!ReadTables(s, body, dc, ac)) return std::nullopt;  // the decoder's own error
    } else if (marker == 0xDD) {
      if (body < 2) return std::nullopt;
      restartInterval = (unsigned{s[0]} << 8) | s[1];
    } else if (marker == 0xDA) {
      if (!sequential || body < 1) return std::nullopt;
      const unsigned count = s[0];
      if (count == 0 || count > 4 || body < 1 + 2 * size_t{count} + 3) return std::nullopt;
      std::vector<Component> scan;
      for (unsigned c = 0; c < count; ++c) {
        auto found = std::find_if(components.begin(), components.end(),
                                  [&](const Component& k) { return k.id == s[1 + 2 * c]; });
        if (found == components.end()) return std::nullopt;
        Component component = *found;
        component.dcTable = s[2 + 2 * c] >> 4;
        component.acTable = s[2 + 2 * c] & 15;
        if (component.dcTable > 3 || component.acTable > 3 || !dc[component.dcTable].defined ||
            !ac[component.acTable].defined) {
          return std::nullopt;
        }
        scan.push_back(component);
      }
      // Blocks of each MCU, and the MCUs of the scan.
      uint64_t mcus = 0;
      std::vector<const Component*> blocks;
      if (scan.size() == 1) {
        const Component& c = scan[0];
        const uint64_t columns = ((uint64_t{width} * c.h + mostH - 1) / mostH + 7) / 8;
        const uint64_t rows = ((uint64_t{height} * c.v + mostV - 1) / mostV + 7) / 8;
        mcus = columns * rows;
        blocks.push_back(&scan[0]);
      } else {
        mcus = uint64_t{(width + 8 * mostH - 1) / (8 * mostH)} * ((height + 8 * mostV - 1) / (8 * mostV));
        for (const Component& c : scan) {
          for (unsigned b = 0; b < c.h * c.v; ++b) blocks.push_back(&c);
        }
      }
      Bits bits(data, size, at);
      unsigned nextRestart = 0;
      for (uint64_t mcu = 0; mcu < mcus; ++mcu) {
        if (restartInterval != 0 && mcu != 0 && mcu % restartInterval == 0) {
          bits.Align();
          size_t markerAt = size;
          const size_t unused = bits.UnusedBytes(markerAt);
          if (markerAt >= size) return "premature end of data segment";
          const unsigned found = data[markerAt];
          if (unused > kHiddenBytes) return ExtraneousText(unused, found);
          if (found != 0xD0 + nextRestart) return "a restart marker out of turn";
          nextRestart = (nextRestart + 1) % 8;
          bits.Seek(markerAt + 1);
        }
        for (const Component* c : blocks) {
          unsigned symbol = 0;
          if (!Decode(bits, dc[c->dcTable], symbol))
            return bits.Missing() ? "premature end of data segment" : "bad Huffman code";
          bits.Take(symbol & 15);
          for (unsigned k = 1; k < 64;) {
            if (!Decode(bits, ac[c->acTable], symbol))
              return bits.Missing() ? "premature end of data segment" : "bad Huffman code";
            const unsigned run = symbol >> 4, magnitude = symbol & 15;
            if (magnitude != 0) {
              k += run;
              bits.Take(magnitude);
            } else if (run != 15) {
              break;
            } else {
              k += 15;
            }
            ++k;
          }
          if (bits.Missing()) return "premature end of data segment";
        }
      }
      bits.Align();
      size_t markerAt = size;
      const size_t unused = bits.UnusedBytes(markerAt);
      if (markerAt >= size) return std::nullopt;  // cut short: the truncation check's
      if (unused > kHiddenBytes) return ExtraneousText(unused, data[markerAt]);
      at = markerAt - 1;  // at the marker's 0xFF
      while (at > 0 && data[at - 1] == 0xFF) --at;
    }
  }
}

}  // namespace dravik::show
