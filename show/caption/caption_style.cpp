/*
 * Turns style text such as "size=6,position=top" into a CaptionStyle whose unnamed fields stay
 * unset, and completes such styles for drawing. ApplyCaptionStyle changes the fields that the text
 * names, and Over fills the gaps of a specific style from a more general one. Resolved has to come
 * last: once its defaults are in, a set field can no longer be told from an unset one. Title cards
 * go through TitleStyle instead of a plain Over.
 */
#include "caption_style.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace dravik::show {
namespace {

// A decimal from 0 to most, as "5" or "2.5".
std::optional<double> ParseAmount(const std::string& text, double most) {
  // Letting through digits and one point keeps out what strtod would also take: signs, exponents,
  // hex, "inf" and "nan". "5." and ".5" pass, while a lone "." has no digit and is refused below.
  if (text.empty() || text.size() > 12) return std::nullopt;
  bool point = false;
  for (char c : text) {
    if (c == '.' && !point) {
      point = true;
    } else if (c < '0' || c > '9') {
      return std::nullopt;
    }
  }
  if (text == ".") return std::nullopt;
  const double value = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(value) || value > most) return std::nullopt;
  return value;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// The tests are for presence, not value, so an explicit outline=0 counts as set and hides the
// base's outline.
CaptionStyle CaptionStyle::Over(const CaptionStyle& base) const {
  CaptionStyle style = *this;
  if (!style.font) style.font = base.font;
  if (!style.size) style.size = base.size;
  if (!style.colour) style.colour = base.colour;
  if (!style.outline) style.outline = base.outline;
  if (!style.shadow) style.shadow = base.shadow;
  if (!style.anchor) style.anchor = base.anchor;
  if (!style.margin) style.margin = base.margin;
  return style;
}

ResolvedStyle Resolved(const CaptionStyle& style) {
  return {style.font.value_or("DejaVu Sans"),
          style.size.value_or(5),
          style.colour.value_or(0xFFFFFF),
          style.outline.value_or(6),
          style.shadow.value_or(4),
          style.anchor.value_or(2),
          style.margin.value_or(4)};
}

CaptionStyle TitleStyle(const CaptionStyle& line, const CaptionStyle& show) {
  CaptionStyle style = line.Over(show);
  // The tests look at line, not style: Over has already filled style from the show, so a show-wide
  // position or size would pass for the card's own. A show with size=6 gives cards 12, and one
  // without a size gives 5 x 2 = 10.
  if (!line.anchor) style.anchor = 5;
  if (!line.size) style.size = Resolved(show).size * 2;
  return style;
}

// The match is exact and in lower case, so "Top" gives none.
std::optional<CaptionAnchor> ParseCaptionAnchor(const std::string& text) {
  static const struct {
    const char* name;
    CaptionAnchor anchor;
  } kAnchors[] = {{"bottom-left", 1}, {"bottom", 2}, {"bottom-right", 3}, {"left", 4}, {"centre", 5},
                  {"center", 5},      {"right", 6},  {"top-left", 7},     {"top", 8},  {"top-right", 9}};
  for (const auto& entry : kAnchors) {
    if (text == entry.name) return entry.anchor;
  }
  return std::nullopt;
}

std::optional<unsigned> ParseColour(const std::string& text) {
  const std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  if (hex.size() != 6) return std::nullopt;
  // strtoul would also take a sign, leading blanks or "0x", so each character is checked first.
  for (char c : hex) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  const unsigned long rgb = std::strtoul(hex.c_str(), nullptr, 16);
  // Swaps the outer bytes: "#FFCC00" is read as 0xFFCC00 and returned as 0x00CCFF.
  return static_cast<unsigned>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

std::string ApplyCaptionStyle(const std::string& text, CaptionStyle& style) {
  // Edits go to a copy, so an error in a later item leaves the caller's style as it was.
  CaptionStyle result = style;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::string item = Trimmed(text.substr(start, end - start));
    // Moves on before the empty-item test, so "size=5,,margin=2" cannot loop for ever. After the
    // last item start is size + 1, which ends the loop.
    start = end + 1;
    if (item.empty()) continue;
    // Splits at the first '=', so a font file's name may hold another one.
    const size_t equals = item.find('=');
    if (equals == std::string::npos) return "'" + item + "' is not KEY=VALUE";
    const std::string key = Trimmed(item.substr(0, equals));
    const std::string value = Trimmed(item.substr(equals + 1));
    if (key == "font") {
      if (value.empty()) return "font= needs a family, as DejaVu Serif, or a font file";
      result.font = value;
    } else if (key == "size") {
      const auto size = ParseAmount(value, 50);
      if (!size || *size < 0.5) return "size=" + value + ": give 0.5 to 50 (percent of the frame height)";
      result.size = size;
    } else if (key == "colour" || key == "color") {
      const auto colour = ParseColour(value);
      if (!colour) return key + "=" + value + ": give a colour as #RRGGBB";
      result.colour = colour;
    } else if (key == "outline" || key == "shadow") {
      const auto amount = ParseAmount(value, 50);
      if (!amount) return key + "=" + value + ": give 0 to 50 (percent of the text size)";
      (key == "outline" ? result.outline : result.shadow) = amount;
    } else if (key == "position") {
      const auto anchor = ParseCaptionAnchor(value);
      if (!anchor) {
        return "position=" + value +
               ": give bottom, top, centre, left, right, top-left, top-right, bottom-left or bottom-right";
      }
      result.anchor = anchor;
    } else if (key == "margin") {
      const auto margin = ParseAmount(value, 40);
      if (!margin) return "margin=" + value + ": give 0 to 40 (percent of the frame height)";
      result.margin = margin;
    } else {
      return "unknown style " + key + " (font, size, colour, outline, shadow, position, margin)";
    }
  }
  style = result;
  return {};
}

}  // namespace dravik::show
