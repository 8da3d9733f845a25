// Caption styles as the command line and list lines write them:
// "font=DejaVu Serif,size=6,colour=#FFCC00,position=top-left".
#ifndef DRAVIK_SHOW_CAPTION_CAPTION_STYLE_H
#define DRAVIK_SHOW_CAPTION_CAPTION_STYLE_H

#include <optional>
#include <string>

#include "caption_spec.h"

namespace dravik::show {

// Sets the fields that text names in style (comma-separated KEY=VALUE:
// font, size, colour or color, outline, shadow, position, margin); returns
// what is wrong with the text, or an empty text.
std::string ApplyCaptionStyle(const std::string& text, CaptionStyle& style);

// "bottom", "top-left", "centre" (or "center") as a keypad place.
std::optional<CaptionAnchor> ParseCaptionAnchor(const std::string& text);

// "#RRGGBB" (the '#' may be left out) as 0x00BBGGRR.
std::optional<unsigned> ParseColour(const std::string& text);

}  // namespace dravik::show

#endif
