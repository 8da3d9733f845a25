// Subtitle files: SubRip (.srt) cues, and the checks an ASS script (.ass,
// .ssa) passes before its renderer reads it.
#ifndef DRAVIK_SHOW_CAPTION_SUBTITLE_FILE_H
#define DRAVIK_SHOW_CAPTION_SUBTITLE_FILE_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace dravik::show {

// A file that cannot be used; the message names the line and says why.
struct SubtitleError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct SubtitleCue {
  int64_t startMs = 0;
  int64_t endMs = 0;
  std::string text;  // clean UTF-8, '\n' between lines
};

// The cues of a SubRip file, in file order; overlapping cues are kept.
// Formatting tags (<i>, <b>, <u>, <font ...>) are dropped. Throws
// SubtitleError ("line 7: ...").
std::vector<SubtitleCue> ParseSrt(const std::string& text);

// Throws SubtitleError for a script without its [Script Info] section or
// with an event line whose times cannot be read.
void CheckAssScript(const std::string& text);

// True for a name ending in .ass or .ssa, whatever the case.
bool IsAssName(const std::string& path);

}  // namespace dravik::show

#endif
