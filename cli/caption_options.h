// Captions, title cards and subtitles as the command line and list lines
// name them.
#ifndef DRAVIK_CLI_CAPTION_OPTIONS_H
#define DRAVIK_CLI_CAPTION_OPTIONS_H

#include <optional>
#include <string>
#include <vector>

#include "picture_entry.h"

namespace cli {

// The show's text options, as given.
struct TextOptions {
  std::optional<std::string> title;     // --title: a card before the first picture
  std::optional<std::string> endTitle;  // --end-title: a card after the last
};

// True for --caption, --caption-style, --caption-from, --date-format,
// --subtitles, --title and --end-title.
bool IsTextOption(const std::string& name);

// Applies one of them; returns what is wrong with the value, or an empty
// text.
std::string ApplyTextOption(const std::string& name, const std::string& value,
                            dravik::show::ShowCaptions& show, TextOptions& titles);

// Puts the title cards that titles ask for at either end of the show, each
// lasting the show's default duration.
void AddTitleCards(const TextOptions& titles, dravik::show::ShowSpec& spec);

// True for a list line's caption, caption-style and background.
bool IsTextSetting(const std::string& key);

// Sets key to value (quoted, or a word) in caption; returns what is wrong,
// or an empty text.
std::string ApplyTextSetting(const std::string& key, const std::string& value,
                             dravik::show::PictureCaption& caption);

// A word of a list line: line[begin, end).
struct ListWord {
  size_t begin, end;
};

// The words of line, apart at blanks. A quote opens a quoted part (to its
// closing quote, with its escapes, blanks included) at the start of a word
// or right after the '=' of KEY=; elsewhere it is a character of the word.
std::vector<ListWord> ListWords(const std::string& line);

// A list line's `title "TEXT" [SECONDS]` (the settings already taken off):
// the title card, or none for a line that is no title. Throws
// DurationError and std::invalid_argument (a quote that does not close).
std::optional<PictureEntry> ParseTitleLine(const std::string& line, const std::string& where);

}  // namespace cli

#endif
