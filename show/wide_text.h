// UTF-8 text, as the show keeps every name, to and from the UTF-16 that
// Windows takes (Windows only).
#ifndef DRAVIK_SHOW_WIDE_TEXT_H
#define DRAVIK_SHOW_WIDE_TEXT_H

#ifdef _WIN32
#  include <string>

namespace dravik::show {

// Bytes that are not UTF-8 become U+FFFD.
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);

}  // namespace dravik::show

#endif
#endif
