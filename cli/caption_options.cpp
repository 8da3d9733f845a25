/*
 * Turns caption, title and subtitle text from the command line and from list lines into show
 * settings. Values are checked one at a time and stored in structures the caller owns, with any
 * problem returned as text. A title card travels as an ordinary picture entry, marked by a flag in
 * its caption. List values pass through ValueText to lose their quotes, while command line values
 * are taken as they come. ListWords yields offsets, so a caller can cut settings off a line and
 * hand the front part to ParseTitleLine.
 */
#include "caption_options.h"

#include <algorithm>
#include <stdexcept>

#include "show/caption/caption_style.h"
#include "show/caption/caption_text.h"

namespace cli {
namespace {

using dravik::show::CaptionSource;

const char* const kBlanks = " \t\r";

// A value as written: a quoted one unquoted, a word as it is.
std::optional<std::string> ValueText(const std::string& value, std::string& why) {
  // An empty value returns before value[0] is looked at, so caption= sets an empty text and is no
  // error.
  if (value.empty() || value[0] != '"') return value;
  size_t end = 0;
  auto text = dravik::show::Unquoted(value, 0, end, why);
  // In "Dawn"x the quoted part ends at 6 but the value has 7 characters, so it is refused;
  // otherwise the x would vanish silently.
  if (text && end != value.size()) {
    why = "nothing may follow the closing quote";
    return std::nullopt;
  }
  return text;
}

// The path is only a label with the shortened text in it, not a file. Code that handles paths must
// test titleCard first, as ExpandPictures and ParseList do.
dravik::show::PictureEntry TitleCard(const std::string& text) {
  dravik::show::PictureEntry entry;
  entry.path = "title \"" + dravik::show::CleanText(text, 40) + "\"";
  entry.caption.titleCard = true;
  entry.caption.text = text;
  return entry;
}

}  // namespace

// Keep these names in step with the branches of ApplyTextOption, which reports no problem for a
// name it does not know.
bool IsTextOption(const std::string& name) {
  return name == "--caption" || name == "--caption-style" || name == "--caption-from" ||
         name == "--date-format" || name == "--subtitles" || name == "--title" || name == "--end-title";
}

std::string ApplyTextOption(const std::string& name, const std::string& value,
                            dravik::show::ShowCaptions& show, TextOptions& titles) {
  if (name == "--caption") {
    show.text = value;
  } else if (name == "--caption-style") {
    return dravik::show::ApplyCaptionStyle(value, show.style);
  } else if (name == "--caption-from") {
    if (value == "date") {
      show.from = CaptionSource::kDate;
    } else if (value == "name") {
      show.from = CaptionSource::kName;
    } else if (value == "description") {
      show.from = CaptionSource::kDescription;
    } else {
      return "give date, name or description";
    }
  } else if (name == "--date-format") {
    if (value.empty() || value.size() > 200) return "give strftime fields, as %d %B %Y";
    show.dateFormat = value;
  } else if (name == "--subtitles") {
    if (value.empty()) return "give an .srt or .ass file";
    show.subtitles = value;
  } else if (name == "--title") {
    titles.title = value;
  } else if (name == "--end-title") {
    titles.endTitle = value;
  }
  return {};
}

void AddTitleCards(const TextOptions& titles, dravik::show::ShowSpec& spec) {
  // ExpandPictures shuffles and repeats whatever spec.pictures holds, so cards added before it
  // runs would be moved and repeated as well.
  if (titles.title) spec.pictures.insert(spec.pictures.begin(), TitleCard(*titles.title));
  if (titles.endTitle) spec.pictures.push_back(TitleCard(*titles.endTitle));
}

bool IsTextSetting(const std::string& key) {
  return key == "caption" || key == "caption-style" || key == "background";
}

std::string ApplyTextSetting(const std::string& key, const std::string& value,
                             dravik::show::PictureCaption& caption) {
  std::string why;
  const std::optional<std::string> text = ValueText(value, why);
  if (!text) return why;
  if (key == "caption") {
    caption.text = *text;
  } else if (key == "caption-style") {
    return dravik::show::ApplyCaptionStyle(*text, caption.style);
  } else if (key == "background") {
    const auto colour = dravik::show::ParseColour(*text);
    // The old background stays in place when the colour cannot be read.
    if (!colour) return "give a colour as #RRGGBB";
    caption.background = colour;
  }
  return {};
}

std::vector<ListWord> ListWords(const std::string& line) {
  std::vector<ListWord> words;
  const std::string blanks = kBlanks;
  size_t i = 0;
  while (i < line.size()) {
    if (blanks.find(line[i]) != std::string::npos) {
      ++i;
      continue;
    }
    const size_t begin = i;
    bool key = true;  // the word so far reads as KEY
    while (i < line.size() && blanks.find(line[i]) == std::string::npos) {
      const char c = line[i];
      // In caption="At sea" the quote follows the '=' of a key, so the blank inside is kept and
      // the word is one span of 16 characters. The test i - 1 > begin asks for at least one
      // character before the '='.
      if (c == '"' && (i == begin || (key && line[i - 1] == '=' && i - 1 > begin))) {
        // To the closing quote, or the line's end when there is none.
        for (++i; i < line.size() && line[i] != '"'; ++i) {
          // Steps over the escaped character, so \" does not end the quoted part.
          if (line[i] == '\\') ++i;
        }
        // A backslash at the very end can push i past the line; the clamp keeps the span within
        // it.
        i = std::min(i + 1, line.size());
        key = false;
        continue;
      }
      // '=' leaves key as it is, because the quote test needs it still true one character later.
      if (c != '=' && c != '-' && !(c >= 'a' && c <= 'z')) key = false;
      if (c == '=' && i == begin) key = false;
      ++i;
    }
    words.push_back({begin, i});
  }
  return words;
}

std::optional<PictureEntry> ParseTitleLine(const std::string& line, const std::string& where) {
  // The size test comes before line[5] is read. A name such as titles.jpg fails the blank test and
  // stays a picture.
  if (line.compare(0, 5, "title") != 0 || line.size() < 6 ||
      std::string(kBlanks).find(line[5]) == std::string::npos) {
    return std::nullopt;
  }
  const size_t quote = line.find_first_not_of(kBlanks, 5);
  if (quote == std::string::npos || line[quote] != '"') return std::nullopt;
  size_t end = 0;
  std::string why;
  const auto text = dravik::show::Unquoted(line, quote, end, why);
  // Once a quote has opened, the line counts as a title, so a bad quote is an error and not a
  // picture name.
  if (!text) throw std::invalid_argument(where + ": " + why);
  PictureEntry entry = TitleCard(*text);
  // In title "Harbour" 4 the quoted part ends at 15 and rest is 16, which leaves "4" as the
  // seconds. With nothing after the quote the duration stays unset.
  const size_t rest = line.find_first_not_of(kBlanks, end);
  if (rest != std::string::npos) {
    const std::string seconds = line.substr(rest, line.find_last_not_of(kBlanks) - rest + 1);
    const auto micros = dravik::show::ParseSeconds(seconds);
    if (!micros || *micros == 0) {
      throw DurationError(where + ": '" + seconds + "' is not a duration: give seconds, more than 0, as 4");
    }
    entry.durationMicros = micros;
  }
  return entry;
}

}  // namespace cli
