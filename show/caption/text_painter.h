// Text laid out, shaped and drawn by libass into overlays for frames of one
// size: captions in a style, and a subtitle track at any time.
#ifndef DRAVIK_SHOW_CAPTION_TEXT_PAINTER_H
#define DRAVIK_SHOW_CAPTION_TEXT_PAINTER_H

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../fit.h"
#include "caption_spec.h"
#include "overlay.h"

namespace dravik::show {

// Text that cannot be drawn (no renderer, a font file that cannot be read);
// the message says why.
struct CaptionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A subtitle event as the show times it, in milliseconds of the show.
struct SubtitleEvent {
  int64_t startMs = 0;
  int64_t endMs = 0;      // shown while startMs <= t < endMs
  bool animated = false;  // moves, fades or changes while it is shown
};

class TextPainter {
 public:
  using Warn = std::function<void(const std::string&)>;

  // For frames of `frame` pixels, each pixelAspect as wide as high on the
  // screen. Throws CaptionError.
  TextPainter(Size frame, double pixelAspect, Warn warn);
  ~TextPainter();
  TextPainter(const TextPainter&) = delete;
  TextPainter& operator=(const TextPainter&) = delete;

  // text (clean UTF-8, '\n' between lines) in style. Throws CaptionError.
  Overlay Caption(const std::string& text, const ResolvedStyle& style);

  // Subtitles: cues of plain text (in style), or a whole ASS script with its
  // own styles. Either replaces the track there was.
  struct Cue {
    int64_t startMs, endMs;
    std::string text;
  };
  void SetCues(const std::vector<Cue>& cues, const ResolvedStyle& style);
  void SetScript(const std::string& script);
  const std::vector<SubtitleEvent>& Events() const { return events_; }
  // The track as it shows at time ms.
  Overlay SubtitlesAt(int64_t ms);

 private:
  struct Library;
  // The family name to write for font (a family or a font file), warning
  // once of one that is not there.
  std::string Family(const std::string& font);
  std::string Header(const std::vector<std::pair<std::string, ResolvedStyle>>& styles);
  void ReadEvents();

  Size frame_;
  Warn warn_;
  std::unique_ptr<Library> library_;
  std::map<std::string, std::string> families_;
  bool fontsChanged_ = false;
  std::vector<SubtitleEvent> events_;
};

}  // namespace dravik::show

#endif
