/*
 * Reads the text of a picture list into entries, line by line. ParseList splits the text, skips
 * blank lines and comments, and sets relative paths against the list's own folder. ParseLine takes
 * settings off the end of a line, then tries the rest as a title, as PATH@SECONDS, as a path and a
 * duration, and last as a path alone. ParsePictureSettings serves callers that have the path
 * separately and shares ApplySetting with it. Problems are thrown with the caller's words for the
 * place in front.
 */
#include "list_file.h"

#include <cctype>
#include <set>

#include "caption_options.h"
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
  // Any second character ':' counts as a drive, so C:sea.jpg is not put under the list's folder
  // either.
  return path.size() >= 2 && path[1] == ':';
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// "crossfade=1" and the like: a word of letters, digits, '-' and '_', then
// '='. Keys in another case are taken as settings too, to be refused by name.
bool LooksLikeSetting(const std::string& token) {
  const size_t equals = token.find('=');
  if (equals == std::string::npos || equals == 0) return false;
  for (size_t i = 0; i < equals; ++i) {
    const unsigned char c = static_cast<unsigned char>(token[i]);
    if (!std::isalnum(c) && c != '-' && c != '_') return false;
  }
  return true;
}

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// "PATH" or "PATH@SECONDS", a duration that cannot be used named with its line.
PictureEntry PictureOfLine(const std::string& text, const std::string& where) {
  try {
    return ParsePictureArgument(text);
  } catch (const DurationError& error) {
    // The parser of the argument does not know the line, so the place is added here and the error
    // type kept.
    throw DurationError(where + ": " + error.what());
  }
}

bool IsSetting(const std::string& key) {
  return IsMotionSetting(key) || IsTextSetting(key);
}

// Applies a list line's KEY=VALUE token; `given` holds the keys seen.
void ApplySetting(const std::string& token, const std::string& where, dravik::show::MotionSettings& motion,
                  dravik::show::PictureCaption& caption, std::set<std::string>& given) {
  // The token must hold an '='; both callers make sure of it with LooksLikeSetting.
  const std::string key = token.substr(0, token.find('='));
  if (!IsSetting(key)) {
    // Crossfade=1 lands here and gets a hint about case, not just the list of keys.
    if (IsSetting(Lowered(key))) {
      throw ListError(where + ": unknown setting '" + key + "' (settings are lower case)");
    }
    throw ListError(where + ": unknown setting '" + key +
                    "' (crossfade, fade-in, fade-out, motion, curve, start, end, transition, "
                    "transition-time, softness, bands, luma, invert, dip-colour, caption, caption-style)");
  }
  // The set must be new for each picture, or a key used on one would be refused on the next.
  if (!given.insert(key).second) throw ListError(where + ": " + key + " is given twice");
  const std::string value = token.substr(key.size() + 1);
  // The key passed IsSetting above, so one that is not for motion is sure to be a text setting.
  const std::string wrong =
      IsMotionSetting(key) ? ApplyMotionSetting(key, value, motion) : ApplyTextSetting(key, value, caption);
  if (!wrong.empty()) throw ListError(where + ": " + token + ": " + wrong);
}

PictureEntry ParseLine(const std::string& line, const std::string& where) {
  // Settings, from the end of the line; the text before them ends at `end`.
  // The words are found once, so a long line takes time in proportion; a
  // quoted value (caption="Harbour at dawn") is one word.
  dravik::show::MotionSettings motion;
  dravik::show::PictureCaption caption;
  std::set<std::string> given;
  const std::vector<ListWord> words = ListWords(line);
  size_t end = line.size();
  // Goes from the last word to the first. In sea shore.jpg 5 crossfade=1 the setting is applied
  // and end moves back to just after the 5; the 5 is no setting, so the loop stops with "sea
  // shore.jpg 5" left.
  for (size_t w = words.size(); w-- > 0;) {
    const std::string token = line.substr(words[w].begin, words[w].end - words[w].begin);
    if (!LooksLikeSetting(token)) break;
    const std::string key = token.substr(0, token.find('='));
    // The first word has to be the picture. A known key there means the name is missing, while
    // a=b.jpg is taken as a file name.
    if (w == 0) {
      if (IsSetting(key)) throw ListError(where + ": no picture before " + token);
      break;  // a name with '=' in it
    }
    ApplySetting(token, where, motion, caption, given);
    end = words[w - 1].end;
  }
  const std::string rest = line.substr(0, end);
  std::optional<PictureEntry> title;
  try {
    title = ParseTitleLine(rest, where);
  } catch (const std::invalid_argument& error) {
    // ParseTitleLine has already put the place in the message; only the type changes.
    throw ListError(error.what());
  }
  if (title) {
    if (caption.text) {
      throw ListError(where + ": a title line has its text in quotes after title, not caption=");
    }
    title->motion = motion;
    // Copied field by field, because assigning the whole caption would wipe the card's text and
    // its titleCard flag.
    title->caption.style = caption.style;
    title->caption.background = caption.background;
    return *title;
  }
  if (caption.background) {
    throw ListError(where + ": background= is for title lines (title \"TEXT\" SECONDS)");
  }
  PictureEntry entry;
  const size_t blank = rest.find_last_of(kBlanks);
  const std::string last = blank == std::string::npos ? rest : rest.substr(blank + 1);
  // "PATH@SECONDS", the path with blanks in it or not.
  const size_t at = last.rfind('@');
  if (at != std::string::npos && at > 0 && dravik::show::ParseSeconds(last.substr(at + 1))) {
    entry = PictureOfLine(rest, where);
    entry.motion = motion;
    entry.caption = caption;
    return entry;
  }
  std::optional<int64_t> micros;
  // A line of a single word is never tried as a duration, so a picture named 2024 remains a path.
  if (blank != std::string::npos) micros = ParseDuration(last, where);
  if (micros) {
    entry.path = Trimmed(rest.substr(0, blank));
    entry.durationMicros = micros;
  } else {
    entry = PictureOfLine(rest, where);
  }
  entry.motion = motion;
  entry.caption = caption;
  return entry;
}

}  // namespace

PictureEntry ParsePictureSettings(const std::string& path, const std::string& settings,
                                  const std::string& where) {
  PictureEntry entry;
  entry.path = path;
  std::set<std::string> given;
  const std::vector<ListWord> words = ListWords(settings);
  for (size_t w = 0; w < words.size(); ++w) {
    const std::string token = settings.substr(words[w].begin, words[w].end - words[w].begin);
    // Only the first word may be a duration, as in 5 crossfade=1; further on, a bare number is
    // refused as no setting.
    if (w == 0 && !LooksLikeSetting(token)) {
      const auto micros = dravik::show::ParseSeconds(token);
      if (!micros || *micros == 0) {
        const std::string limit = SecondsLimit(token);
        throw DurationError(where + ": '" + token + "' is not a duration: " +
                            (limit.empty() ? "give seconds, more than 0, as 5 or 2.5" : limit));
      }
      entry.durationMicros = micros;
      continue;
    }
    if (!LooksLikeSetting(token)) throw ListError(where + ": '" + token + "' is no setting: give KEY=VALUE");
    ApplySetting(token, where, entry.motion, entry.caption, given);
  }
  // The entry made here is always a picture, so a background is refused just as ParseLine does for
  // pictures.
  if (entry.caption.background) {
    throw ListError(where + ": background= is for title lines (title \"TEXT\" SECONDS)");
  }
  return entry;
}

std::vector<PictureEntry> ParseList(const std::string& text, const std::string& listPath) {
  std::vector<PictureEntry> entries;
  const std::string folder = FolderOf(listPath);
  // Checked before the text is split, because UTF-16 would otherwise fail later with the less
  // helpful message about NUL bytes.
  if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0) {
    throw ListError(listPath + ": the list is UTF-16 text: save it as UTF-8");
  }
  // A leading byte-order mark is no part of the first name.
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  int lineNumber = 0;
  // start may equal the size: a text that ends in a line break yields one last empty line, which
  // is skipped, and then start passes the size.
  while (start <= text.size()) {
    // Lines end in LF, CR LF or CR alone.
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trimmed(text.substr(start, end - start));
    // CR LF is stepped over as one break; taken as two, it would throw the line numbers in
    // messages off.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    // Counted before blank lines and comments are skipped, so the number matches what an editor
    // shows.
    ++lineNumber;
    if (line.find('\0') != std::string::npos) {
      // A name would end there on every system.
      throw ListError(listPath + " line " + std::to_string(lineNumber) +
                      ": the line holds a NUL byte (is the list a text file?)");
    }
    if (line.empty() || line[0] == '#') continue;
    PictureEntry entry = ParseLine(line, listPath + " line " + std::to_string(lineNumber));
    // A card's path is a label, so no folder goes in front of it. The luma path below follows the
    // same rule as pictures and is relative to the list.
    if (!entry.caption.titleCard && !IsAbsolute(entry.path)) entry.path = folder + entry.path;
    if (entry.motion.lumaPath && !IsAbsolute(*entry.motion.lumaPath)) {
      entry.motion.lumaPath = folder + *entry.motion.lumaPath;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace cli
