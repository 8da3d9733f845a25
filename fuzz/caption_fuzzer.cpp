// The text paths of captions on arbitrary bytes: SubRip and ASS files, list
// lines with quoted captions and styles, caption styles, cleaned text and
// its markup, and the words a picture file carries. The first byte picks
// the path. Every result is checked: cues end after they start, cleaned text
// is valid and stays as it is when cleaned again, markup holds no tag.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "list_file.h"
#include "show/caption/caption_style.h"
#include "show/caption/caption_text.h"
#include "show/caption/subtitle_file.h"
#include "show/picture/exif_text.h"

namespace {

using namespace dravik::show;

void Check(bool condition) {
  if (!condition) std::abort();
}

// Clean text is its own cleaning, within the limit.
void CheckClean(const std::string& text, size_t most = kMaxCaptionBytes) {
  Check(text.size() <= most);
  Check(CleanText(text, most) == text);
  Check(text.find('\0') == std::string::npos && text.find('\r') == std::string::npos);
}

void CheckMarkup(const std::string& text) {
  const std::string markup = MarkupText(text);
  Check(markup.find('\n') == std::string::npos);
  for (size_t i = 0; i < markup.size(); ++i) {
    // Every brace escaped; every backslash before a letter kept from it.
    if (markup[i] == '{' || markup[i] == '}') Check(i > 0 && markup[i - 1] == '\\');
    if (markup[i] == '\\' && i + 1 < markup.size() && markup[i + 1] != '{' && markup[i + 1] != '}' &&
        markup[i + 1] != 'N') {
      Check(markup.compare(i + 1, 3, "\xE2\x81\xA0") == 0);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 7) {
    case 0:
      try {
        for (const SubtitleCue& cue : ParseSrt(text)) {
          Check(cue.startMs >= 0 && cue.startMs <= cue.endMs);
          CheckClean(cue.text);
        }
      } catch (const SubtitleError&) {
      }
      break;
    case 1:
      try {
        CheckAssScript(text);
      } catch (const SubtitleError&) {
      }
      break;
    case 2: {
      const std::string clean = CleanText(text, size % 64 + 1);
      CheckClean(clean, size % 64 + 1);
      CheckMarkup(clean);
      CheckMarkup(text);
      break;
    }
    case 3: {
      size_t end = 0;
      std::string why;
      if (!text.empty() && text[0] == '"') {
        if (Unquoted(text, 0, end, why)) Check(end >= 2 && end <= text.size() && text[end - 1] == '"');
      }
      break;
    }
    case 4: {
      CaptionStyle style;
      if (ApplyCaptionStyle(text, style).empty()) {
        const ResolvedStyle resolved = Resolved(style);
        Check(resolved.anchor >= 1 && resolved.anchor <= 9);
        Check(resolved.size >= 0.5 && resolved.size <= 50 && resolved.margin >= 0 && resolved.margin <= 40);
      }
      break;
    }
    case 5: {
      const PictureWords words = ReadPictureWords(data + 1, size - 1);
      for (const std::string* field : {&words.dateTaken, &words.description, &words.title}) {
        Check(field->size() <= 1024);
        CheckClean(CleanText(*field));
      }
      break;
    }
    case 6:
      try {
        for (const auto& entry : cli::ParseList(text, "list.txt")) {
          if (entry.caption.text) CheckMarkup(CleanText(*entry.caption.text));
        }
      } catch (const std::exception&) {
        // Lines refused with their number: ListError, DurationError.
      }
      break;
  }
  return 0;
}
