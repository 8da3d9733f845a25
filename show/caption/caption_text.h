// Caption text from users and files: checked UTF-8, quoted values, and the
// same text as the renderer's markup takes it.
#ifndef DRAVIK_SHOW_CAPTION_CAPTION_TEXT_H
#define DRAVIK_SHOW_CAPTION_CAPTION_TEXT_H

#include <cstddef>
#include <optional>
#include <string>

namespace dravik::show {

// The longest caption kept, in bytes.
constexpr size_t kMaxCaptionBytes = 4096;

// bytes as text that can be shown: invalid UTF-8 becomes U+FFFD, NULs and
// other control characters are dropped (a line feed, and a tab as a space,
// are kept), a carriage return before a line feed is dropped, and the text
// is cut after at most `most` bytes, at a character's end. Blanks at either
// end are dropped.
std::string CleanText(const std::string& bytes, size_t most = kMaxCaptionBytes);

// A quoted value: from the '"' at text[start] to its closing '"', with \"
// for a quote, \n for a line break and \\ for a backslash. Sets end to just
// past the closing quote. None (with why set) when there is no closing quote
// or an escape is not one of these.
std::optional<std::string> Unquoted(const std::string& text, size_t start, size_t& end, std::string& why);

// The text for a subtitle event's markup: shown exactly as written, line
// feeds as line breaks.
std::string MarkupText(const std::string& text);

}  // namespace dravik::show

#endif
