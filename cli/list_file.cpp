#include "list_file.h"

#include <cctype>

#include "motion_options.h"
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

// "crossfade=1" and the like: a word of letters and '-', then '='.
bool LooksLikeSetting(const std::string& token) {
  const size_t equals = token.find('=');
  if (equals == std::string::npos || equals == 0) return false;
  for (size_t i = 0; i < equals; ++i) {
    if (!std::islower(static_cast<unsigned char>(token[i])) && token[i] != '-') return false;
  }
  return true;
}

PictureEntry ParseLine(std::string line, const std::string& where) {
  // Settings, from the end of the line.
  dravik::show::MotionSettings motion;
  for (;;) {
    const size_t blank = line.find_last_of(kBlanks);
    const std::string token = blank == std::string::npos ? line : line.substr(blank + 1);
    if (!LooksLikeSetting(token)) break;
    if (blank == std::string::npos) throw ListError(where + ": no picture before " + token);
    const size_t equals = token.find('=');
    const std::string key = token.substr(0, equals);
    if (!IsMotionSetting(key)) {
      throw ListError(where + ": unknown setting " + key +
                      " (crossfade, fade-in, fade-out, motion, curve, start, end)");
    }
    const std::string wrong = ApplyMotionSetting(key, token.substr(equals + 1), motion);
    if (!wrong.empty()) throw ListError(where + ": " + token + ": " + wrong);
    line = Trimmed(line.substr(0, blank));
  }
  PictureEntry entry;
  const size_t blank = line.find_last_of(kBlanks);
  std::optional<int64_t> micros;
  if (blank != std::string::npos) micros = ParseDuration(line.substr(blank + 1), where);
  if (micros) {
    entry.path = Trimmed(line.substr(0, blank));
    entry.durationMicros = micros;
  } else {
    entry = ParsePictureArgument(line);
  }
  entry.motion = motion;
  return entry;
}

}  // namespace

std::vector<PictureEntry> ParseList(const std::string& text, const std::string& listPath) {
  std::vector<PictureEntry> entries;
  const std::string folder = FolderOf(listPath);
  if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0) {
    throw ListError(listPath + ": the list is UTF-16 text: save it as UTF-8");
  }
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
