// One picture of the show as the user named it.
#ifndef DRAVIK_CLI_PICTURE_ENTRY_H
#define DRAVIK_CLI_PICTURE_ENTRY_H

#include <string>

#include "show/show.h"

namespace cli {

using dravik::show::PictureEntry;

// "title.png@3" names a picture shown 3 seconds; without a valid duration
// after the last '@' the whole text is the path.
PictureEntry ParsePictureArgument(const std::string& text);

}  // namespace cli

#endif
