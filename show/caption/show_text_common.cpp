/*
 * Holds the parts of a show's text that need no renderer: the test for any text, the plain picture
 * behind a title card, and the loop that appends a picture's frames. That loop asks ShowText how
 * long the subtitles stay the same and passes the writer one run of frames at a time.
 */
#include "show_text.h"

#include <cstring>

namespace dravik::show {

Picture TitleCardPicture(const ShowSpec& spec, size_t index) {
  // The card's own colour wins over the show's; both are 0x00BBGGRR.
  const unsigned colour = spec.pictures[index].caption.background.value_or(spec.background);
  Picture card = AllocatePicture(spec.frame.width, spec.frame.height);
  const unsigned char bgr[3] = {static_cast<unsigned char>(colour >> 16),
                                static_cast<unsigned char>(colour >> 8), static_cast<unsigned char>(colour)};
  for (size_t p = 0; p < card.bgr.size(); p += 3) std::memcpy(&card.bgr[p], bgr, 3);
  return card;
}

AppendOutcome AppendWithText(ShowText& text, ShowWriter& writer, FittedPicture picture, size_t index,
                             int64_t frames, HANDLE cancel, const std::function<void(int64_t)>& afterChunk) {
  // Read before anything is appended: subtitles are timed in frames of the whole show, not of this
  // picture.
  const int64_t start = writer.FramesWritten();
  FittedPicture framed = text.Framed(std::move(picture), index);
  if (!text.HasSubtitles()) return writer.Append(framed, frames, cancel, afterChunk);
  const PixelBytes captioned = framed.read.bgr;
  int64_t done = 0;
  while (done < frames) {
    const int64_t frame = start + done;
    const int64_t until = text.SubtitlesSteadyUntil(frame, start + frames);
    framed.read.bgr = captioned;
    text.DrawSubtitles(frame, framed.read.bgr.data());
    const AppendOutcome outcome =
        writer.Append(framed, until - frame, cancel, [&](int64_t written) { afterChunk(done + written); });
    // Runs already appended stay written when a later one stops.
    if (outcome != AppendOutcome::kWritten) return outcome;
    done = until - start;
  }
  return AppendOutcome::kWritten;
}

bool HasText(const ShowSpec& spec) {
  if (spec.captions.Any()) return true;
  for (const PictureEntry& entry : spec.pictures) {
    if (entry.caption.Any()) return true;
  }
  return false;
}

}  // namespace dravik::show
