/*
 * Prepares caption text in three separate steps. CleanText makes any bytes into bounded, valid
 * UTF-8 without control characters, using SequenceLength to step from character to character.
 * Unquoted reads a quoted value and undoes its escapes. MarkupText escapes text for the subtitle
 * renderer and belongs last, since the backslashes it adds are markup and not text.
 */
#include "caption_text.h"

namespace dravik::show {
namespace {

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
const char kWordJoiner[] = "\xE2\x81\xA0";   // U+2060

// The length of the valid UTF-8 sequence at text[i], or 0.
size_t SequenceLength(const std::string& text, size_t i) {
  // Leads C0, C1 and F5 upwards can start no valid sequence, so they are refused along with stray
  // continuation bytes.
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return 1;
  size_t length;
  unsigned min;
  unsigned code;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, min = 0x80, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, min = 0x800, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, min = 0x10000, code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    code = (code << 6) | (c & 0x3F);
  }
  // min catches overlong forms: E0 80 80 decodes to 0, below 0x800. Surrogates and codes past
  // U+10FFFF are refused too.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string CleanText(const std::string& bytes, size_t most) {
  std::string text;
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = SequenceLength(bytes, i);
    std::string piece;
    if (length == 0) {
      piece = kReplacement;
      // Steps over one byte, not the whole broken sequence, so a good character right after it is
      // kept. A text ending in E2 82 gets two marks.
      ++i;
    } else {
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (length == 1 && c == '\t') {
        piece = " ";
      } else if (length == 1 && c == '\n') {
        piece = "\n";
      } else if (length == 1 && (c < 0x20 || c == 0x7F)) {
        piece.clear();
      } else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(bytes[i + 1]) < 0xA0) {
        piece.clear();  // C1 controls
      } else {
        piece = bytes.substr(i, length);
      }
      i += length;
    }
    // Stops before a piece that would not fit, so no character is split: with most = 4, "abc" and
    // a 3-byte character give "abc". Blanks trimmed later still count here.
    if (text.size() + piece.size() > most) break;
    text += piece;
  }
  const size_t first = text.find_first_not_of(" \n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \n") - first + 1);
}

std::optional<std::string> Unquoted(const std::string& text, size_t start, size_t& end, std::string& why) {
  std::string value;
  for (size_t i = start + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      end = i + 1;
      return value;
    }
    if (c != '\\') {
      value += c;
      continue;
    }
    // A backslash at the very end reads as '\0' and gets the escape error.
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (next == '"' || next == '\\') {
      value += next;
    } else if (next == 'n') {
      value += '\n';
    } else {
      why = std::string("\\") + (next == '\0' ? "" : std::string(1, next)) +
            " is no escape: write \\\" for a quote, \\n for a line break, \\\\ for a backslash";
      return std::nullopt;
    }
    // Passes the escaped character, so that the quote in \" does not close the value.
    ++i;
  }
  why = "the quote that starts " + text.substr(start, 12) + " is not closed";
  return std::nullopt;
}

std::string MarkupText(const std::string& text) {
  std::string markup;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      markup += "\\N";
    } else if (c == '{' || c == '}') {
      markup += '\\';
      markup += c;
    } else if (c == '\\') {
      // A backslash stays one when nothing after it can make a tag of it.
      markup += '\\';
      markup += kWordJoiner;
    } else {
      markup += c;
    }
  }
  return markup;
}

}  // namespace dravik::show
