// The show's text in a build without a text renderer: refused.
#include "show_text.h"
#include "text_painter.h"

namespace dravik::show {

bool CaptionsBuilt() {
  return false;
}

// Gives none for a show without text, so such a show can still be made in this build.
std::optional<std::string> TextRefusal(const ShowSpec& spec) {
  if (!HasText(spec)) return std::nullopt;
  return "captions, title cards and subtitles need the Linux build of dravik (libass): this build draws no "
         "text";
}

ShowText::ShowText(const ShowSpec& spec, Warn warn) : spec_(spec), warn_(std::move(warn)) {
  // The refusal rests on the same HasText test, so it has a message to dereference here.
  if (HasText(spec)) throw CaptionError(*TextRefusal(spec));
}

ShowText::~ShowText() = default;

std::optional<std::string> ShowText::CaptionText(size_t) const {
  return std::nullopt;
}

// Leaves the pixels as they are; the constructor has already turned away shows with text.
void ShowText::DrawCaption(size_t, unsigned char*, int, int) {}

void ShowText::DrawCaption(size_t, const render::Canvas&, int, int) {}

FittedPicture ShowText::Framed(FittedPicture, size_t) {
  throw CaptionError(*TextRefusal(spec_));
}

bool ShowText::HasSubtitles() const {
  return false;
}

// Without subtitles nothing changes before end, so the frames can go as one run.
int64_t ShowText::SubtitlesSteadyUntil(int64_t, int64_t end) const {
  return end;
}

void ShowText::DrawSubtitles(int64_t, unsigned char*) {}

void ShowText::DrawSubtitles(int64_t, const render::Canvas&) {}

}  // namespace dravik::show
