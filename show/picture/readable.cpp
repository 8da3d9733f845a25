/*
 * Tests whether picture files can be opened by opening each one, putting its descriptor through
 * NotAPictureFile and closing it again, with FirstUnreadable stopping at the first path that gives
 * a reason.
 */
#include "readable.h"

#include <cerrno>
#include <cstring>
#ifdef _WIN32
#  include <cstdio>

#  include "show/wide_text.h"
#else
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

#include "file_bytes.h"

namespace dravik::show {

std::optional<std::string> WhyUnreadable(const std::string& path) {
#ifdef _WIN32
  FILE* file = _wfopen(WideFromUtf8(path).c_str(), L"rb");
  if (file == nullptr) return std::string(std::strerror(errno));
  const auto kind = NotAPictureFile(_fileno(file));
  std::fclose(file);
  if (kind) return kind;
#else
  // O_NONBLOCK makes opening a pipe return at once, where a plain read-only open would wait for a
  // writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::string(std::strerror(errno));
  const auto kind = NotAPictureFile(fd);
  close(fd);
  if (kind) return kind;
#endif
  return std::nullopt;
}

std::optional<std::string> FirstUnreadable(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (auto why = WhyUnreadable(path)) return path + ": " + *why;
  }
  return std::nullopt;
}

}  // namespace dravik::show
