// The --list file: one picture a line, with an optional duration.
#ifndef DRAVIK_CLI_LIST_FILE_H
#define DRAVIK_CLI_LIST_FILE_H

#include <string>
#include <vector>

#include "picture_entry.h"

namespace cli {

// The text is UTF-8, a leading byte-order mark skipped. Lines are "PATH",
// "PATH SECONDS" or "PATH@SECONDS"; blank lines and lines starting with '#'
// are skipped. Relative paths are taken from the folder of the list file.
// Throws DurationError.
std::vector<PictureEntry> ParseList(const std::string& text, const std::string& listPath);

}  // namespace cli

#endif
