// One picture of the show as the user named it.
#ifndef DRAVIK_CLI_PICTURE_ENTRY_H
#define DRAVIK_CLI_PICTURE_ENTRY_H

#include <optional>
#include <stdexcept>
#include <string>

#include "show/show.h"

namespace cli {

using dravik::show::PictureEntry;

// A duration that cannot be used; the message names it and says why.
struct DurationError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Why seconds that ParseSeconds refused cannot be used, for a decimal that
// is too long or too fine ("at most 1000000 seconds"); empty for text that is
// not a decimal at all.
std::string SecondsLimit(const std::string& text);

// Seconds more than 0 in microseconds, or none when `text` reads as part
// of a file name (it holds a path separator or an extension, as the
// "home.bmp" of "mail@home.bmp"). Throws DurationError for anything else.
// `where` tells the user where the text came from ("title.png@abc").
std::optional<int64_t> ParseDuration(const std::string& text, const std::string& where);

// "title.png@3" names a picture shown 3 seconds; after the last '@' comes a
// duration or the rest of the name. Throws DurationError.
PictureEntry ParsePictureArgument(const std::string& text);

}  // namespace cli

#endif
