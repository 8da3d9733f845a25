#include "jpeg_scan_check.h"

#include <algorithm>
#include <array>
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
  size_t index = 0;  // in the frame
};

// Reads the coded bits of a scan: stuffed zero bytes dropped, ending at the
// first marker. Bits asked for past it are counted as missing. Beside its
// own place it keeps the place of libjpeg-turbo's bit buffer, which takes
// whole bytes ahead of the codes (up to 57 bits) whenever it holds fewer
// bits than a code may need.
class Bits {
 public:
  Bits(const unsigned char* data, size_t size, size_t at) : data_(data), size_(size) { Seek(at); }

  int Bit() {
    if (count_ == 0) Load();
    if (count_ == 0) {
      missing_ = true;
      return 0;
    }
    --count_;
    ++used_;
    return (byte_ >> count_) & 1;
  }
  uint32_t Take(unsigned n) {
    Need(n);
    uint32_t value = 0;
    for (unsigned i = 0; i < n; ++i) value = (value << 1) | static_cast<uint32_t>(Bit());
    return value;
  }
  // The decoder asks for n bits in its buffer, filling it when it has fewer.
  void Need(unsigned n) {
    if (bufferedEnd_ || pulledBits_ >= used_ + n) return;
    while (pulledBits_ < used_ + 57) {
      const size_t next = DataByteAt(pulled_);
      if (next == 0) {
        bufferedEnd_ = true;
        return;
      }
      pulled_ = next;
      pulledBits_ += 8;
    }
  }
  bool Missing() const { return missing_; }
  // Drops what is left of the byte being read.
  void Align() {
    used_ += count_;
    count_ = 0;
  }
  // Bytes before the next marker that no code used, and where that marker is
  // (size when none).
  size_t UnusedBytes(size_t& marker) const { return BytesBeforeMarker(at_, marker); }
  // Whether the decoder's buffer has met the marker: it then takes the
  // marker without looking for it.
  bool BufferedToMarker() const { return bufferedEnd_; }
  // Whole bytes in the decoder's buffer that no code used (after Align).
  size_t BufferedBytes() const { return static_cast<size_t>((pulledBits_ - used_) / 8); }
  // The bytes the decoder has not taken into its buffer: those it passes
  // over on its way to the marker.
  size_t UnbufferedBytes() const {
    size_t marker = size_;
    return bufferedEnd_ ? 0 : BytesBeforeMarker(pulled_, marker);
  }
  void Seek(size_t at) {
    at_ = pulled_ = at;
    count_ = 0;
    used_ = pulledBits_ = 0;
    missing_ = bufferedEnd_ = false;
  }

 private:
  // Where the data byte at `at` ends (after fill bytes and a stuffed zero
  // for 0xFF); 0 at a marker or the end.
  size_t DataByteAt(size_t at) const {
    if (at >= size_) return 0;
    if (data_[at] != 0xFF) return at + 1;
    while (at < size_ && data_[at] == 0xFF) ++at;
    return at < size_ && data_[at] == 0 ? at + 1 : 0;
  }
  size_t BytesBeforeMarker(size_t i, size_t& marker) const {
    size_t unused = 0;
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
  void Load() {
    const size_t next = DataByteAt(at_);
    if (next == 0) return;  // a marker: no more bits
    byte_ = data_[at_] == 0xFF ? 0xFF : data_[at_];
    count_ = 8;
    at_ = next;
  }

  const unsigned char* data_;
  size_t size_;
  size_t at_ = 0;
  unsigned byte_ = 0;
  unsigned count_ = 0;
  bool missing_ = false;
  // The decoder's buffer: bits used and bits taken since the scan or the
  // restart began, where its next byte is, and whether it met the marker.
  uint64_t used_ = 0, pulledBits_ = 0;
  size_t pulled_ = 0;
  bool bufferedEnd_ = false;
};

// The symbol of the next code; false for a code the table does not have.
bool Decode(Bits& bits, const Table& table, unsigned& symbol) {
  int32_t code = 0;
  // The decoder looks 8 bits ahead, then takes longer codes a bit at a time.
  bits.Need(8);
  for (int length = 1; length <= 16; ++length) {
    if (length > 8) bits.Need(1);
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

// The frame as its SOF segment gives it, and what the progressive scans
// have coded so far.
struct Frame {
  bool progressive = false;
  unsigned width = 0, height = 0, mostH = 1, mostV = 1;
  std::vector<Component> components;
  // For each component, the bit position each coefficient was last coded
  // down to (-1: not yet), and for each of its blocks which coefficients
  // (in zigzag order) are not zero.
  std::vector<std::array<int, 64>> coefBits;
  std::vector<std::vector<uint64_t>> nonzero;

  uint64_t Columns(const Component& c) const { return ((uint64_t{width} * c.h + mostH - 1) / mostH + 7) / 8; }
  uint64_t Rows(const Component& c) const { return ((uint64_t{height} * c.v + mostV - 1) / mostV + 7) / 8; }
};

// One scan: its components and its band of coefficients.
struct Scan {
  std::vector<Component> components;
  unsigned ss = 0, se = 63, ah = 0, al = 0;
};

enum class Pass {
  kSequential,
  kDcFirst,
  kDcRefine,
  kAcFirst,
  kAcRefine
};

constexpr const char* kPrematureEnd = "premature end of data segment";
constexpr const char* kBadCode = "bad Huffman code";

// Reads the codes of one block; the fault, or null. nonzero is the block's
// mask (for the AC passes), eobRun the blocks left in an end-of-band run.
const char* ReadBlock(Bits& bits, Pass pass, const Scan& scan, const Table& dc, const Table& ac,
                      uint64_t* nonzero, uint32_t& eobRun) {
  unsigned symbol = 0;
  auto code = [&](const Table& table) { return Decode(bits, table, symbol); };
  switch (pass) {
    case Pass::kSequential:
      if (!code(dc)) return bits.Missing() ? kPrematureEnd : kBadCode;
      bits.Take(symbol);
      for (unsigned k = 1; k < 64;) {
        if (!code(ac)) return bits.Missing() ? kPrematureEnd : kBadCode;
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
      break;
    case Pass::kDcFirst:
      if (!code(dc)) return bits.Missing() ? kPrematureEnd : kBadCode;
      bits.Take(symbol);
      break;
    case Pass::kDcRefine:
      bits.Take(1);
      break;
    case Pass::kAcFirst:
      if (eobRun > 0) {
        --eobRun;
        break;
      }
      for (unsigned k = scan.ss; k <= scan.se; ++k) {
        if (!code(ac)) return bits.Missing() ? kPrematureEnd : kBadCode;
        const unsigned run = symbol >> 4, magnitude = symbol & 15;
        if (magnitude != 0) {
          k += run;
          // The coefficient as the decoder stores it: extended, shifted,
          // kept to 16 bits; a run past the band lands on the last one.
          const uint32_t raw = bits.Take(magnitude);
          const int32_t value = raw < (1u << (magnitude - 1))
                                    ? static_cast<int32_t>(raw) - (1 << magnitude) + 1
                                    : static_cast<int32_t>(raw);
          const uint64_t bit = uint64_t{1} << std::min(k, 63u);
          if (((static_cast<uint32_t>(value) << scan.al) & 0xFFFF) != 0) {
            *nonzero |= bit;
          } else {
            *nonzero &= ~bit;
          }
        } else if (run == 15) {
          k += 15;
        } else {
          eobRun = (1u << run) + (run != 0 ? bits.Take(run) : 0) - 1;
          break;
        }
      }
      break;
    case Pass::kAcRefine: {
      // Every coefficient that is not zero yet takes a correction bit; new
      // ones come as a run of zeros to pass and a sign.
      unsigned k = scan.ss;
      if (eobRun == 0) {
        for (; k <= scan.se; ++k) {
          if (!code(ac)) return bits.Missing() ? kPrematureEnd : kBadCode;
          int run = static_cast<int>(symbol >> 4);
          const unsigned magnitude = symbol & 15;
          if (magnitude != 0) {
            if (magnitude != 1) return kBadCode;
            bits.Take(1);
          } else if (run != 15) {
            eobRun = (1u << run) + (run != 0 ? bits.Take(static_cast<unsigned>(run)) : 0);
            break;
          }
          do {
            if (*nonzero & (uint64_t{1} << k)) {
              bits.Take(1);
            } else if (--run < 0) {
              break;
            }
            ++k;
          } while (k <= scan.se);
          if (magnitude != 0) *nonzero |= uint64_t{1} << std::min(k, 63u);
        }
      }
      if (eobRun > 0) {
        for (; k <= scan.se; ++k) {
          if (*nonzero & (uint64_t{1} << k)) bits.Take(1);
        }
        --eobRun;
      }
      break;
    }
  }
  return bits.Missing() ? kPrematureEnd : nullptr;
}

// Checks a progressive scan's band against what earlier scans coded, as
// the decoder does before it reads the scan; sets up the masks it needs.
std::optional<std::string> StartProgressive(Frame& frame, const Scan& scan) {
  const bool dcBand = scan.ss == 0;
  bool bad = dcBand ? scan.se != 0 : scan.ss > scan.se || scan.se > 63 || scan.components.size() != 1;
  if (scan.ah != 0 && scan.al != scan.ah - 1) bad = true;
  if (scan.al > 13) bad = true;
  if (bad) {
    char text[80];
    std::snprintf(text, sizeof text, "invalid progressive parameters Ss=%u Se=%u Ah=%u Al=%u", scan.ss,
                  scan.se, scan.ah, scan.al);
    return std::string(text);
  }
  for (const Component& c : scan.components) {
    std::array<int, 64>& coded = frame.coefBits[c.index];
    auto bogus = [&](unsigned coefficient) {
      char text[96];
      std::snprintf(text, sizeof text, "inconsistent progression sequence for component %zu coefficient %u",
                    c.index, coefficient);
      return std::string(text);
    };
    if (!dcBand && coded[0] < 0) return bogus(0);
    for (unsigned k = scan.ss; k <= scan.se; ++k) {
      if (scan.ah != static_cast<unsigned>(std::max(coded[k], 0))) return bogus(k);
      coded[k] = static_cast<int>(scan.al);
    }
    if (!dcBand && frame.nonzero[c.index].empty()) {
      frame.nonzero[c.index].assign(static_cast<size_t>(frame.Columns(c) * frame.Rows(c)), 0);
    }
  }
  return std::nullopt;
}

// Reads the coded data of a scan starting at `at`; the fault, or none with
// `at` set to the byte after the 0xFF of the marker that ends the scan
// (size when the data runs to the end of the file). Bytes passed over that
// the decoder has yet to name add up in `pending`; `markerTaken` says it
// takes that marker without looking for it.
std::optional<std::string> CheckScan(const unsigned char* data, size_t size, size_t& at, Frame& frame,
                                     const Scan& scan, const Table (&dc)[4], const Table (&ac)[4],
                                     unsigned restartInterval, size_t& pending, bool& markerTaken) {
  Pass pass = Pass::kSequential;
  if (frame.progressive) {
    if (auto fault = StartProgressive(frame, scan)) return fault;
    pass = scan.ss == 0 ? (scan.ah == 0 ? Pass::kDcFirst : Pass::kDcRefine)
                        : (scan.ah == 0 ? Pass::kAcFirst : Pass::kAcRefine);
  }
  // Blocks of each MCU, and the MCUs of the scan: one block each when the
  // scan has one component, in raster order.
  uint64_t mcus = 0;
  std::vector<const Component*> blocks;
  if (scan.components.size() == 1) {
    const Component& c = scan.components[0];
    mcus = frame.Columns(c) * frame.Rows(c);
    blocks.push_back(&c);
  } else {
    mcus = uint64_t{(frame.width + 8 * frame.mostH - 1) / (8 * frame.mostH)} *
           ((frame.height + 8 * frame.mostV - 1) / (8 * frame.mostV));
    for (const Component& c : scan.components) {
      for (unsigned b = 0; b < c.h * c.v; ++b) blocks.push_back(&c);
    }
  }
  uint64_t ignored = 0;
  uint64_t* masks = pass == Pass::kAcFirst || pass == Pass::kAcRefine
                        ? frame.nonzero[scan.components[0].index].data()
                        : nullptr;
  Bits bits(data, size, at);
  unsigned nextRestart = 0;
  uint32_t eobRun = 0;
  for (uint64_t mcu = 0; mcu < mcus; ++mcu) {
    if (restartInterval != 0 && mcu != 0 && mcu % restartInterval == 0) {
      bits.Align();
      size_t markerAt = size;
      const size_t unused = bits.UnusedBytes(markerAt);
      if (markerAt >= size) return kPrematureEnd;
      // At a restart the decoder counts the whole bytes left in its buffer,
      // and names them when it looks for the marker. Its fast path
      // (sequential scans) never holds the marker.
      const unsigned found = data[markerAt];
      if (!frame.progressive) {
        if (unused != 0) return ExtraneousText(unused, found);
      } else {
        pending += bits.BufferedBytes();
        if (!bits.BufferedToMarker()) {
          pending += bits.UnbufferedBytes();
          if (pending != 0) return ExtraneousText(pending, found);
        }
      }
      if (found != 0xD0 + nextRestart) return "a restart marker out of turn";
      nextRestart = (nextRestart + 1) % 8;
      bits.Seek(markerAt + 1);
      eobRun = 0;
    }
    for (const Component* c : blocks) {
      uint64_t* nonzero = masks ? masks + mcu : &ignored;
      if (const char* fault = ReadBlock(bits, pass, scan, dc[c->dcTable], ac[c->acTable], nonzero, eobRun))
        return std::string(fault);
    }
  }
  bits.Align();
  size_t markerAt = size;
  const size_t unused = bits.UnusedBytes(markerAt);
  at = markerAt;
  if (markerAt >= size) return std::nullopt;
  // After a scan it passes over what its buffer had not taken; where its
  // fast path ran (sequential scans), up to kHiddenBytes.
  if (!frame.progressive) {
    if (unused > kHiddenBytes) return ExtraneousText(unused, data[markerAt]);
  } else if (bits.BufferedToMarker()) {
    markerTaken = true;
  } else {
    pending += bits.UnbufferedBytes();
    if (pending != 0) return ExtraneousText(pending, data[markerAt]);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> JpegScanFault(const unsigned char* data, size_t size) {
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return std::nullopt;
  Table dc[4], ac[4];
  Frame frame;
  bool known = false;  // a frame of a kind checked here
  unsigned restartInterval = 0;
  size_t at = 2, pending = 0;
  bool markerTaken = false;
  for (;;) {
    // Bytes before a marker that are no part of it.
    size_t discarded = 0;
    while (at < size && data[at] != 0xFF) ++at, ++discarded;
    while (at < size && data[at] == 0xFF) ++at;
    if (at >= size) return std::nullopt;  // the end is the truncation check's
    const unsigned marker = data[at++];
    if (!markerTaken) {
      discarded += pending;
      pending = 0;
      if (discarded != 0) return ExtraneousText(discarded, marker);
    }
    markerTaken = false;
    if (marker == 0xD9) return std::nullopt;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (size - at < 2) return std::nullopt;
    const size_t length = (size_t{data[at]} << 8) | data[at + 1];
    if (length < 2 || size - at < length) return std::nullopt;
    const unsigned char* s = data + at + 2;
    const size_t body = length - 2;
    at += length;
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      // Baseline, extended sequential and progressive Huffman coding; a
      // second frame is the decoder's own error.
      if (!frame.components.empty()) return std::nullopt;
      known = marker == 0xC0 || marker == 0xC1 || marker == 0xC2;
      if (!known || body < 6 || s[0] != 8) return std::nullopt;
      frame = Frame{};
      frame.progressive = marker == 0xC2;
      frame.height = (unsigned{s[1]} << 8) | s[2];
      frame.width = (unsigned{s[3]} << 8) | s[4];
      const unsigned count = s[5];
      if (frame.width == 0 || frame.height == 0 || count == 0 || count > 4 || body < 6 + 3 * size_t{count})
        return std::nullopt;
      for (unsigned c = 0; c < count; ++c) {
        Component component;
        component.id = s[6 + 3 * c];
        component.h = s[7 + 3 * c] >> 4;
        component.v = s[7 + 3 * c] & 15;
        component.index = c;
        if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4) return std::nullopt;
        frame.mostH = std::max(frame.mostH, component.h);
        frame.mostV = std::max(frame.mostV, component.v);
        frame.components.push_back(component);
      }
      frame.coefBits.assign(count, {});
      for (auto& coded : frame.coefBits) coded.fill(-1);
      frame.nonzero.assign(count, {});
    } else if (marker == 0xC4) {
      if (!ReadTables(s, body, dc, ac)) return std::nullopt;  // the decoder's own error
    } else if (marker == 0xDD) {
      if (body < 2) return std::nullopt;
      restartInterval = (unsigned{s[0]} << 8) | s[1];
    } else if (marker == 0xDA) {
      if (!known || body < 1) return std::nullopt;
      const unsigned count = s[0];
      if (count == 0 || count > 4 || body < 1 + 2 * size_t{count} + 3) return std::nullopt;
      Scan scan;
      for (unsigned c = 0; c < count; ++c) {
        auto found = std::find_if(frame.components.begin(), frame.components.end(),
                                  [&](const Component& k) { return k.id == s[1 + 2 * c]; });
        if (found == frame.components.end()) return std::nullopt;
        Component component = *found;
        component.dcTable = s[2 + 2 * c] >> 4;
        component.acTable = s[2 + 2 * c] & 15;
        if (component.dcTable > 3 || component.acTable > 3) return std::nullopt;
        scan.components.push_back(component);
      }
      scan.ss = s[1 + 2 * count];
      scan.se = s[2 + 2 * count];
      scan.ah = s[3 + 2 * count] >> 4;
      scan.al = s[3 + 2 * count] & 15;
      // Tables this scan codes with; missing ones the decoder may supply.
      for (const Component& c : scan.components) {
        const bool needsDc = !frame.progressive || (scan.ss == 0 && scan.ah == 0);
        const bool needsAc = !frame.progressive || scan.ss != 0;
        if ((needsDc && !dc[c.dcTable].defined) || (needsAc && !ac[c.acTable].defined)) return std::nullopt;
        if (needsDc && std::any_of(dc[c.dcTable].symbols.begin(), dc[c.dcTable].symbols.end(),
                                   [](unsigned char symbol) { return symbol > 15; }))
          return "bad Huffman table";
      }
      if (!frame.progressive && (scan.ss != 0 || scan.se != 63 || scan.ah != 0 || scan.al != 0))
        return "invalid SOS parameters for sequential JPEG";
      if (auto fault = CheckScan(data, size, at, frame, scan, dc, ac, restartInterval, pending, markerTaken))
        return fault;
      if (at >= size) return std::nullopt;  // cut short: the truncation check's
      while (at > 0 && data[at - 1] == 0xFF) --at;
    }
  }
}

}  // namespace dravik::show
