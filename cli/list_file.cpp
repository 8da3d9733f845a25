#include "list_file.h"

#include "durations.h"

namespace cli {
namespace {

const char* const kBlanks = " \t\r";

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool is_absolute(const std::string& path) {
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return true;
  return path.size() >= 2 && path[1] == ':';
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

PictureEntry parse_line(const std::string& line) {
  const size_t blank = line.find_last_of(kBlanks);
  if (blank != std::string::npos) {
    if (auto seconds = parse_seconds(line.substr(blank + 1))) {
      return {trimmed(line.substr(0, blank)), seconds};
    }
  }
  return parse_picture_argument(line);
}

}  // namespace

std::vector<PictureEntry> parse_list(const std::string& text, const std::string& list_path) {
  std::vector<PictureEntry> entries;
  const std::string folder = folder_of(list_path);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = trimmed(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    PictureEntry entry = parse_line(line);
    if (!is_absolute(entry.path)) entry.path = folder + entry.path;
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace cli
