// What a show says in words: captions on pictures, title cards and
// subtitles, as the show's settings and each picture's own.
#ifndef DRAVIK_SHOW_CAPTION_CAPTION_SPEC_H
#define DRAVIK_SHOW_CAPTION_CAPTION_SPEC_H

#include <optional>
#include <string>

namespace dravik::show {

// Where a caption stands: the numeric keypad's places, 1 bottom-left to 9
// top-right (2 bottom, 5 centre, 8 top).
using CaptionAnchor = int;

// How a caption looks; an unset field takes the show's, then the default.
struct CaptionStyle {
  std::optional<std::string> font;  // a family fontconfig knows, or a font file
  std::optional<double> size;       // of the text, in percent of the frame height
  std::optional<unsigned> colour;   // 0x00BBGGRR
  std::optional<double> outline;    // in percent of the text size
  std::optional<double> shadow;     // in percent of the text size
  std::optional<CaptionAnchor> anchor;
  std::optional<double> margin;  // from the frame's edges, in percent of its height

  // This style with base's fields where this one has none.
  CaptionStyle Over(const CaptionStyle& base) const;
};

// A style with every field known.
struct ResolvedStyle {
  std::string font;
  double size;
  unsigned colour;
  double outline;
  double shadow;
  CaptionAnchor anchor;
  double margin;
};

// The defaults: DejaVu Sans, 5 % of the frame height, white, outlined in
// black, at the bottom.
ResolvedStyle Resolved(const CaptionStyle& style);

// A title card's text stands in the centre at twice the caption size,
// unless its own style says otherwise.
CaptionStyle TitleStyle(const CaptionStyle& line, const CaptionStyle& show);

enum class CaptionSource {
  kNone,
  kDate,        // EXIF DateTimeOriginal, formatted by dateFormat
  kName,        // the file name without its extension
  kDescription  // EXIF ImageDescription, else the XMP title
};

// One picture's words.
struct PictureCaption {
  std::optional<std::string> text;  // UTF-8, '\n' between lines; none: the show's
  CaptionStyle style;
  // A title card: no picture, the text on a plain colour.
  bool titleCard = false;
  std::optional<unsigned> background;  // a title card's colour, 0x00BBGGRR

  bool Any() const { return text.has_value() || titleCard; }
};

// The show's words.
struct ShowCaptions {
  std::optional<std::string> text;  // --caption: on every picture without its own
  CaptionStyle style;
  CaptionSource from = CaptionSource::kNone;
  std::string dateFormat = "%Y-%m-%d";  // strftime fields
  std::string subtitles;                // an .srt or .ass file, or none

  bool Any() const { return text.has_value() || from != CaptionSource::kNone || !subtitles.empty(); }
};

}  // namespace dravik::show

#endif
