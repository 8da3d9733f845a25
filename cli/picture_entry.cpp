#include "picture_entry.h"

#include "show/durations.h"

namespace cli {

PictureEntry ParsePictureArgument(const std::string& text) {
  const size_t at = text.rfind('@');
  if (at != std::string::npos && at > 0) {
    if (auto seconds = dravik::show::ParseSeconds(text.substr(at + 1))) return {text.substr(0, at), seconds};
  }
  return {text, std::nullopt};
}

}  // namespace cli
