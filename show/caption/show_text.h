// A show's words as its frames take them: each picture's caption laid out
// once and laid over the picture's frames, and the subtitles at each frame.
// Made for one pass over the show and used by one thread.
#ifndef DRAVIK_SHOW_CAPTION_SHOW_TEXT_H
#define DRAVIK_SHOW_CAPTION_SHOW_TEXT_H

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "../fitted_picture.h"
#include "../show.h"
#include "../show_writer.h"
#include "overlay.h"

namespace dravik::show {

// True when this build draws text (libass); the Windows builds do not.
bool CaptionsBuilt();

// True when the show asks for any text: a caption, a title card, subtitles.
bool HasText(const ShowSpec& spec);

// Why the show's text cannot be drawn in this build, if it cannot.
std::optional<std::string> TextRefusal(const ShowSpec& spec);

// A title card's picture: the frame filled with its colour.
Picture TitleCardPicture(const ShowSpec& spec, size_t index);

class TextPainter;

// A picture index that is no picture: a frame without a caption.
constexpr size_t kNoPicture = static_cast<size_t>(-1);

class ShowText {
 public:
  using Warn = std::function<void(const std::string&)>;

  // Reads the subtitles, if any. Throws CaptionError (a file that cannot
  // be read or used, with its line number).
  ShowText(const ShowSpec& spec, Warn warn);
  ~ShowText();
  ShowText(const ShowText&) = delete;
  ShowText& operator=(const ShowText&) = delete;

  // The caption of picture index, if it has one (cleaned UTF-8).
  std::optional<std::string> CaptionText(size_t index) const;
  // Lays picture index's caption over canvas: the frame's size, bottom row
  // first, as the writer takes it; moved dx pixels right and dy down.
  void DrawCaption(size_t index, unsigned char* canvas, int dx = 0, int dy = 0);
  // The same over a frame-sized canvas in its order.
  void DrawCaption(size_t index, const render::Canvas& canvas, int dx = 0, int dy = 0);
  // The picture as the writer would place it on the frame (centred on the
  // background, or stretched when larger), with the caption of picture
  // index (none for kNoPicture): a picture of the frame's size is drawn on
  // where it is.
  FittedPicture Framed(FittedPicture picture, size_t index);

  bool HasSubtitles() const;
  // The first frame after frame, at most end, at which the subtitles may
  // change.
  int64_t SubtitlesSteadyUntil(int64_t frame, int64_t end) const;
  // Lays the subtitles shown at frame over canvas.
  void DrawSubtitles(int64_t frame, unsigned char* canvas);
  void DrawSubtitles(int64_t frame, const render::Canvas& canvas);

 private:
  TextPainter& Painter();

  const ShowSpec& spec_;
  Warn warn_;
  std::shared_ptr<TextPainter> painter_;  // made when first needed
  // The renderer being made on a thread of its own, while the first
  // pictures are read.
  std::future<std::shared_ptr<TextPainter>> starting_;
  std::map<size_t, Overlay> captions_;  // by picture, the few in use
  // Each subtitle event's frames [first, end), and whether it changes
  // while shown.
  struct EventFrames {
    int64_t first, end;
    bool animated;
  };
  std::vector<EventFrames> events_;
};

// ShowWriter::Append for picture index with its caption and the subtitles
// of each of its frames: the frame made once, appended in runs of frames
// whose subtitles stay the same. Throws PictureError and CaptionError.
AppendOutcome AppendWithText(ShowText& text, ShowWriter& writer, FittedPicture picture, size_t index,
                             int64_t frames, HANDLE cancel, const std::function<void(int64_t)>& afterChunk);

}  // namespace dravik::show

#endif
