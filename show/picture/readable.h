// Whether a picture file can be opened for reading, without reading it.
#ifndef DRAVIK_SHOW_PICTURE_READABLE_H
#define DRAVIK_SHOW_PICTURE_READABLE_H

#include <optional>
#include <string>
#include <vector>

namespace dravik::show {

// Why the file at path cannot be opened for reading, in the words the
// reader would use ("No such file or directory"); none when it can. Never
// waits for a pipe's writer.
std::optional<std::string> WhyUnreadable(const std::string& path);

// The first of paths that cannot be opened, as "PATH: why"; none when all can.
std::optional<std::string> FirstUnreadable(const std::vector<std::string>& paths);

}  // namespace dravik::show

#endif
