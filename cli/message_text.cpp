/*
 * Makes a text fit to print on a terminal. TerminalSafe splits it at spaces, shortens an overlong
 * word at character boundaries and passes each piece through Escape, which asks SequenceBytes how
 * many bytes form a valid character and writes whatever does not as hex.
 */
#include "message_text.h"

#include <cstdint>
#include <cstdio>

namespace cli {
namespace {

// Head and tail come to 220 bytes, less than kMostWordBytes (240), so the two pieces of a cut word
// cannot overlap.
constexpr size_t kHeadBytes = 160;
constexpr size_t kTailBytes = 60;

bool Continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// Bytes of the UTF-8 sequence that starts at text[i], 0 when none does
// (a stray or overlong byte, a surrogate, past U+10FFFF, cut short).
size_t SequenceBytes(const std::string& text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  size_t bytes = 0;
  uint32_t point = 0;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) {
    bytes = 2, point = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    bytes = 3, point = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    bytes = 4, point = c & 0x07;
  } else {
    return 0;
  }
  if (text.size() - i < bytes) return 0;
  for (size_t k = 1; k < bytes; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    if (!Continuation(next)) return 0;
    point = (point << 6) | (next & 0x3F);
  }
  // Indexed by the sequence's length: the smallest code point that needs that many bytes. E0 80 80
  // decodes to 0, below 0x800, so it is refused as overlong.
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < least[bytes] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
  return bytes;
}

void Escape(const std::string& text, std::string& out) {
  char hex[8];
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t bytes = SequenceBytes(text, i);
    // C0 controls and DEL; C1 controls are U+0080..U+009F, C2 80..C2 9F.
    const bool control =
        c < 0x20 || c == 0x7F || (bytes == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
    if (bytes == 0 || control) {
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
      // Moves on by one byte only, so C2 9B becomes \xC2\x9B: the 9B is then met on its own as a
      // stray byte.
      ++i;
      continue;
    }
    out.append(text, i, bytes);
    i += bytes;
  }
}

// Moves a cut back to the start of a UTF-8 sequence.
size_t CharacterStart(const std::string& text, size_t at) {
  size_t back = 0;
  while (at > 0 && back < 3 && Continuation(static_cast<unsigned char>(text[at]))) --at, ++back;
  return at;
}

}  // namespace

std::string TerminalSafe(const std::string& text) {
  std::string out;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (word.size() <= kMostWordBytes) {
      Escape(word, out);
    } else {
      const size_t head = CharacterStart(word, kHeadBytes);
      const size_t tail = CharacterStart(word, word.size() - kTailBytes);
      Escape(word.substr(0, head), out);
      out += "...";
      Escape(word.substr(tail), out);
    }
    if (end < text.size()) out += ' ';
    // After the last word end equals text.size(), so start passes it and the loop stops.
    start = end + 1;
  }
  return out;
}

}  // namespace cli
