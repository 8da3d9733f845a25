// One picture of the show as the user named it.
#ifndef DRAVIK_CLI_PICTURE_ENTRY_H
#define DRAVIK_CLI_PICTURE_ENTRY_H

#include <cstdint>
#include <optional>
#include <string>

namespace cli {

struct PictureEntry {
  std::string path;
  std::optional<int64_t> durationMicros;  // none: the default duration
};

// "title.png@3" names a picture shown 3 seconds; without a valid duration
// after the last '@' the whole text is the path.
PictureEntry ParsePictureArgument(const std::string& text);

}  // namespace cli

#endif
