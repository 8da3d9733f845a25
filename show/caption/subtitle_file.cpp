/*
 * Reads SRT files into cues and checks ASS scripts before the renderer gets them. ParseSrt walks
 * the lines with one index, taking an optional number, a line of times and the text up to a blank
 * line, and it strips tags and cleans the text as it goes. CheckAssScript changes nothing and
 * returns nothing: it either passes or throws. Both split their input with Lines and report the
 * first fault as a SubtitleError that begins with the line's number.
 */
#include "subtitle_file.h"

#include <cctype>
#include <optional>

#include "caption_text.h"

namespace dravik::show {
namespace {

// The longest show a cue may reach into: a million seconds.
constexpr int64_t kMaxMs = int64_t{1000000} * 1000;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  // Skips a UTF-8 byte order mark, which would otherwise stick to the first cue number or section
  // name.
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // With <=, even an empty text gives one empty line, so the result is never empty.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Digits at text[i...], at least 1 and at most most of them.
std::optional<int64_t> Digits(const std::string& text, size_t& i, size_t most) {
  int64_t value = 0;
  size_t count = 0;
  // Stopping at most digits keeps value from overflowing. Further digits are left for the caller,
  // whose test for a separator then fails: "123:" is no minute.
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && count < most) {
    value = value * 10 + (text[i++] - '0');
    ++count;
  }
  if (count == 0) return std::nullopt;
  return value;
}

// "HH:MM:SS,mmm" (or with '.'); the hours may have more digits.
std::optional<int64_t> SrtTime(const std::string& text) {
  size_t i = 0;
  const auto h = Digits(text, i, 6);
  if (!h || i >= text.size() || text[i++] != ':') return std::nullopt;
  const auto m = Digits(text, i, 2);
  if (!m || *m > 59 || i >= text.size() || text[i++] != ':') return std::nullopt;
  const auto s = Digits(text, i, 2);
  if (!s || *s > 59 || i >= text.size() || (text[i] != ',' && text[i] != '.')) return std::nullopt;
  ++i;
  const size_t from = i;
  auto ms = Digits(text, i, 3);
  if (!ms || i != text.size()) return std::nullopt;
  // Scales a short fraction to milliseconds: ",5" becomes 500 and ",05" becomes 50.
  for (size_t k = i - from; k < 3; ++k) *ms *= 10;
  const int64_t total = ((*h * 60 + *m) * 60 + *s) * 1000 + *ms;
  if (total > kMaxMs) return std::nullopt;
  return total;
}

// "H:MM:SS.CC" as ASS writes times.
bool IsAssTime(const std::string& text) {
  size_t i = 0;
  if (!Digits(text, i, 2) || i >= text.size() || text[i++] != ':') return false;
  if (!Digits(text, i, 2) || i >= text.size() || text[i++] != ':') return false;
  if (!Digits(text, i, 2) || i >= text.size() || text[i++] != '.') return false;
  return Digits(text, i, 3) && i == text.size();
}

std::string WithoutTags(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {
      const size_t close = text.find('>', i);
      if (close != std::string::npos) {
        std::string tag;
        for (size_t k = i + 1; k < close; ++k)
          tag += static_cast<char>(std::tolower(static_cast<unsigned char>(text[k])));
        if (!tag.empty() && tag[0] == '/') tag.erase(0, 1);
        const std::string word = tag.substr(0, tag.find(' '));
        // Just these tags are removed, opening or closing and in either case, so "<3" or "<hello>"
        // stays in the text. The word ends at the first space, which lets "font" match with its
        // attributes.
        if (word == "i" || word == "b" || word == "u" || word == "s" || word == "font") {
          i = close;
          continue;
        }
      }
    }
    out += text[i];
  }
  return out;
}

// Indexes count from 0, the lines in messages from 1.
std::string LineText(size_t index) {
  return "line " + std::to_string(index + 1);
}

}  // namespace

std::vector<SubtitleCue> ParseSrt(const std::string& text) {
  const std::vector<std::string> lines = Lines(text);
  std::vector<SubtitleCue> cues;
  size_t i = 0;
  while (i < lines.size()) {
    if (Trimmed(lines[i]).empty()) {
      ++i;
      continue;
    }
    // A cue: its number (which may be left out), its times, its text.
    std::string line = Trimmed(lines[i]);
    // A line without an arrow can be nothing but the cue's number. It has to be all digits, but
    // its value is not used, so cues may be numbered in any order.
    if (line.find("-->") == std::string::npos) {
      for (char c : line) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
          // Cleaned and cut to 40 bytes, so that a binary file cannot fill the message with
          // control characters.
          throw SubtitleError(LineText(i) + ": expected a cue number or times, as 00:00:12,500 --> " +
                              "00:00:15,000, not '" + CleanText(line, 40) + "'");
        }
      }
      ++i;
      // The number was the last line, so the message names that line and not one past the end.
      if (i >= lines.size()) throw SubtitleError(LineText(i - 1) + ": the cue has no times");
      line = Trimmed(lines[i]);
    }
    const size_t arrow = line.find("-->");
    if (arrow == std::string::npos) {
      throw SubtitleError(LineText(i) + ": expected times, as 00:00:12,500 --> 00:00:15,000");
    }
    const auto start = SrtTime(Trimmed(line.substr(0, arrow)));
    std::string endText = Trimmed(line.substr(arrow + 3));
    endText = endText.substr(0, endText.find_first_of(" \t"));  // position hints after the time
    const auto end = SrtTime(endText);
    if (!start || !end) {
      throw SubtitleError(LineText(i) + ": a time cannot be read: write HH:MM:SS,mmm, as 00:00:12,500");
    }
    // Equal times are allowed; such a cue covers no frame.
    if (*end < *start) throw SubtitleError(LineText(i) + ": the cue ends before it starts");
    std::string cueText;
    // Starts after the times and stops at a blank line or the end of the file. A cue without text
    // is kept with an empty one.
    for (++i; i < lines.size() && !Trimmed(lines[i]).empty(); ++i) {
      if (!cueText.empty()) cueText += '\n';
      cueText += lines[i];
    }
    cues.push_back({*start, *end, CleanText(WithoutTags(cueText))});
  }
  return cues;
}

void CheckAssScript(const std::string& text) {
  const std::vector<std::string> lines = Lines(text);
  size_t first = 0;
  while (first < lines.size() && Trimmed(lines[first]).empty()) ++first;
  if (first == lines.size() || Trimmed(lines[first]) != "[Script Info]") {
    throw SubtitleError(LineText(first < lines.size() ? first : 0) +
                        ": an ASS script starts with [Script Info]");
  }
  bool events = false;
  for (size_t i = first; i < lines.size(); ++i) {
    const std::string line = Trimmed(lines[i]);
    if (!line.empty() && line[0] == '[') {
      // Each section heading sets this anew, so Dialogue lines outside [Events] are not checked.
      events = line == "[Events]";
      continue;
    }
    if (!events || line.compare(0, 9, "Dialogue:") != 0) continue;
    // Layer, Start, End, then the rest.
    const size_t a = line.find(',');
    // A comma not found carries through as npos to c, and the test of c below comes before any use
    // of a or b.
    const size_t b = a == std::string::npos ? a : line.find(',', a + 1);
    const size_t c = b == std::string::npos ? b : line.find(',', b + 1);
    if (c == std::string::npos || !IsAssTime(Trimmed(line.substr(a + 1, b - a - 1))) ||
        !IsAssTime(Trimmed(line.substr(b + 1, c - b - 1)))) {
      throw SubtitleError(LineText(i) +
                          ": the event's times cannot be read (Dialogue: 0,0:00:12.50,0:00:15.00,...)");
    }
    size_t commas = 0;
    for (char ch : line) commas += ch == ',';
    // Nine commas part ten fields. More are fine, since the text in the last field may hold commas
    // of its own.
    if (commas < 9) throw SubtitleError(LineText(i) + ": the event has too few fields");
  }
}

bool IsAssName(const std::string& path) {
  // Without this, the subtraction below would wrap round for a shorter path and substr would
  // throw.
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& ch : end) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return end == ".ass" || end == ".ssa";
}

}  // namespace dravik::show
