#include "list_file.h"

#include "show/durations.h"

namespace cli {
namespace {

const char* const kBlanks = " \t\r";

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool IsAbsolute(const std::string& path) {
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return true;
  return path.size() >= 2 && path[1] == ':';
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

PictureEntry ParseLine(const std::string& line, const std::string& where) {
  const size_t blank = line.find_last_of(kBlanks);
  if (blank != std::string::npos) {
    if (auto micros = ParseDuration(line.substr(blank + 1), where)) {
      return {Trimmed(line.substr(0, blank)), micros};
    }
  }
  return ParsePictureArgument(line);
}

}  // namespace

std::vector<PictureEntry> ParseList(const std::string& text, const std::string& listPath) {
  std::vector<PictureEntry> entries;
  const std::string folder = FolderOf(listPath);
  // A leading byte-order mark is no part of the first name.
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  int lineNumber = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trimmed(text.substr(start, end - start));
    start = end + 1;
    ++lineNumber;
    if (line.empty() || line[0] == '#') continue;
    PictureEntry entry = ParseLine(line, listPath + " line " + std::to_string(lineNumber));
    if (!IsAbsolute(entry.path)) entry.path = folder + entry.path;
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace cli
