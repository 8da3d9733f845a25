// The --list file: one picture a line, with an optional duration and the
// picture's own motion and transitions.
#ifndef DRAVIK_CLI_LIST_FILE_H
#define DRAVIK_CLI_LIST_FILE_H

#include <stdexcept>
#include <string>
#include <vector>

#include "picture_entry.h"

namespace cli {

// A setting on a list line that cannot be used; the message names the list
// and the line.
struct ListError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The text is UTF-8, a leading byte-order mark skipped. Lines are "PATH",
// "PATH SECONDS" or "PATH@SECONDS", then settings "KEY=VALUE" (crossfade=1
// motion=zoom-in ...); blank lines and lines starting with '#' are skipped.
// Relative paths are taken from the folder of the list file. Throws
// DurationError, and ListError for a setting that cannot be used.
std::vector<PictureEntry> ParseList(const std::string& text, const std::string& listPath);

// A picture the C door's show adds, with what a list line holds after its
// path: an optional duration in seconds, then KEY=VALUE settings. `where`
// names the picture in messages. Throws DurationError and ListError.
PictureEntry ParsePictureSettings(const std::string& path, const std::string& settings,
                                  const std::string& where);

}  // namespace cli

#endif
