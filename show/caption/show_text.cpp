/*
 * Draws a show's captions and subtitles onto its frames. The constructor either starts making the
 * TextPainter on another thread or reads the subtitle file, hands it to the painter and turns the
 * event times into frame ranges. After that, Framed fits a picture to the frame and lays its
 * caption over it, with the laid-out overlays kept in captions_. Subtitle drawing uses events_ to
 * learn which frames need the painter at all. Both kinds of text reach the painter through
 * Painter(), which waits for the thread or makes the painter on the spot.
 */
#include "show_text.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <system_error>

#include "../picture/exif_text.h"
#include "../picture/file_bytes.h"
#include "../pixel_aspect.h"
#include "caption_text.h"
#include "subtitle_file.h"
#include "text_painter.h"

namespace dravik::show {
namespace {

// Captions kept laid out at once: those of the pictures in use.
constexpr size_t kKeptCaptions = 4;

// "trips/lake.01.jpg" gives "lake.01". A dot in first place is no extension, so ".cover" stays
// whole.
std::string FileTitle(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// "YYYY:MM:DD HH:MM:SS" formatted with strftime fields; empty when the
// date cannot be read.
std::string FormattedDate(const std::string& stored, const std::string& format) {
  int year, month, day, hour = 0, minute = 0, second = 0;
  char tail = 0;
  // tail takes whatever follows the seconds, which makes the count 7 and refuses the date. Three
  // fields are enough, so a date without a time counts as midnight.
  const int fields = std::sscanf(stored.c_str(), "%4d:%2d:%2d %2d:%2d:%2d%c", &year, &month, &day, &hour,
                                 &minute, &second, &tail);
  if (fields < 3 || fields > 6 || year < 1 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 ||
      minute > 59 || second > 60 || hour < 0 || minute < 0 || second < 0) {
    return {};
  }
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  time.tm_isdst = -1;
  // Fills in the weekday and the day of the year for %A and %j.
  std::tm normal = time;
  // mktime works on a copy because it also moves impossible dates on: 30 February would become a
  // day in March. With two fields copied back, the day and month print as they were stored.
  if (std::mktime(&normal) != static_cast<std::time_t>(-1)) {
    time.tm_wday = normal.tm_wday;
    time.tm_yday = normal.tm_yday;
  }
  char text[512];
  // strftime gives 0 when the result does not fit, and the caption is then empty.
  const size_t length = std::strftime(text, sizeof text, format.c_str(), &time);
  return std::string(text, length);
}

// Frame f shows the events with start <= now(f) < end: now(f) is the last
// millisecond before the middle of frame f + 1/2, so that a time T falls on
// frame round(T x rate).
int64_t FrameMs(int64_t frame, FrameRate rate) {
  // Rounds up and takes one off, which gives the last whole millisecond before the boundary. At 25
  // frames a second, frame 3 gives 7000 / 50 = 140, less one: 139.
  const int64_t twice = (2 * frame + 1) * 1000 * rate.den;
  return (twice + 2 * rate.num - 1) / (2 * rate.num) - 1;
}

// The first frame that shows a time of ms.
int64_t FirstFrame(int64_t ms, FrameRate rate) {
  // Must agree with FrameMs, or events_ and the painter would differ on what a frame shows. At 25
  // frames a second, 139 ms gives (6 + 1) / 2 = 3 and 140 ms gives (7 + 1) / 2 = 4.
  return (ms * rate.num / (500 * rate.den) + 1) / 2;
}

}  // namespace

bool CaptionsBuilt() {
  return true;
}

std::optional<std::string> TextRefusal(const ShowSpec& spec) {
  (void)spec;
  return std::nullopt;
}

// Keeps a reference to spec, which must outlive this object.
ShowText::ShowText(const ShowSpec& spec, Warn warn) : spec_(spec), warn_(std::move(warn)) {
  const std::string& path = spec.captions.subtitles;
  if (path.empty()) {
    // Loading the fonts takes a while: on a thread of its own, beside the
    // reading of the first pictures.
    try {
      starting_ = std::async(std::launch::async,
                             [frame = spec.frame, aspect = PixelAspect(spec.sampleAspect), warn = warn_] {
                               return std::make_shared<TextPainter>(frame, aspect, warn);
                             });
    } catch (const std::system_error&) {
      // Made when first needed instead.
    }
    return;
  }
  std::string text;
  try {
    const std::vector<unsigned char> bytes = ReadFileBytes(path);
    text.assign(bytes.begin(), bytes.end());
  } catch (const PictureError& error) {
    throw CaptionError("subtitles " + path + ": " + error.what());
  }
  try {
    if (IsAssName(path)) {
      // The script is checked before the painter gets it, so that a bad line is reported by its
      // number.
      CheckAssScript(text);
      Painter().SetScript(text);
    } else {
      std::vector<TextPainter::Cue> cues;
      for (const SubtitleCue& cue : ParseSrt(text)) cues.push_back({cue.startMs, cue.endMs, cue.text});
      Painter().SetCues(cues, Resolved(spec.captions.style));
    }
  } catch (const SubtitleError& error) {
    throw CaptionError(path + " " + error.what());
  }
  // painter_ can be used directly here: both branches above went through Painter(), which sets it.
  for (const SubtitleEvent& event : painter_->Events()) {
    const int64_t first = FirstFrame(event.startMs, spec.rate);
    const int64_t end = FirstFrame(event.endMs, spec.rate);
    // Drops events too short to reach a frame: at 25 frames a second, 141 to 179 ms begins and
    // ends at frame 4.
    if (end > first) events_.push_back({first, end, event.animated});
  }
}

// The future comes from std::async, so destroying it waits for a painter still being made.
ShowText::~ShowText() = default;

TextPainter& ShowText::Painter() {
  // get() may be called once and leaves starting_ invalid. It also rethrows here what the
  // painter's constructor threw on the thread.
  if (!painter_ && starting_.valid()) painter_ = starting_.get();
  if (!painter_)
    painter_ = std::make_shared<TextPainter>(spec_.frame, PixelAspect(spec_.sampleAspect), warn_);
  return *painter_;
}

// The picture's own text comes first, then the show's text, then the show's source. An empty text
// of its own still counts, so it turns the show's caption off for that picture. index must be in
// range; DrawCaption checks it before calling.
std::optional<std::string> ShowText::CaptionText(size_t index) const {
  const PictureEntry& entry = spec_.pictures[index];
  if (entry.caption.text) return CleanText(*entry.caption.text);
  // A title card without text ends here, before the steps that use the entry's path.
  if (entry.caption.titleCard) return std::nullopt;
  if (spec_.captions.text) return CleanText(*spec_.captions.text);
  switch (spec_.captions.from) {
    case CaptionSource::kNone:
      return std::nullopt;
    case CaptionSource::kName:
      return CleanText(FileTitle(entry.path));
    case CaptionSource::kDate:
    case CaptionSource::kDescription:
      break;
  }
  std::vector<unsigned char> bytes;
  try {
    bytes = ReadFileBytes(entry.path);
  } catch (const PictureError&) {
    return std::nullopt;  // the picture's own reading says why
  }
  const PictureWords words = ReadPictureWords(bytes.data(), bytes.size());
  if (spec_.captions.from == CaptionSource::kDate) {
    return CleanText(FormattedDate(CleanText(words.dateTaken, 64), spec_.captions.dateFormat));
  }
  // Falls back to the title when nothing of the description is left after cleaning.
  return CleanText(!CleanText(words.description).empty() ? words.description : words.title);
}

void ShowText::DrawCaption(size_t index, unsigned char* canvas, int dx, int dy) {
  DrawCaption(index, render::Canvas{canvas, spec_.frame.width, spec_.frame.height}, dx, dy);
}

void ShowText::DrawCaption(size_t index, const render::Canvas& canvas, int dx, int dy) {
  // kNoPicture is the largest size_t, so it ends here as well and draws nothing.
  if (index >= spec_.pictures.size()) return;
  auto found = captions_.find(index);
  if (found == captions_.end()) {
    // A picture without a caption is kept as an empty overlay, so its file is not read again for
    // each frame. Room is made before the new entry goes in, by dropping the lowest index: with 0
    // to 3 kept, adding 4 drops 0. That suits a pass that moves forward through the show.
    Overlay overlay;
    const PictureEntry& entry = spec_.pictures[index];
    const std::optional<std::string> text = CaptionText(index);
    if (text && !text->empty()) {
      const CaptionStyle style = entry.caption.titleCard
                                     ? TitleStyle(entry.caption.style, spec_.captions.style)
                                     : entry.caption.style.Over(spec_.captions.style);
      overlay = Painter().Caption(*text, Resolved(style));
    }
    while (captions_.size() >= kKeptCaptions) captions_.erase(captions_.begin());
    found = captions_.emplace(index, std::move(overlay)).first;
  }
  DrawOverlay(found->second, canvas, 255, dx, dy);
}

// The caption is drawn last in each case, so it is placed by the frame and is not stretched with
// the picture.
FittedPicture ShowText::Framed(FittedPicture picture, size_t index) {
  const Size frame = spec_.frame;
  if (picture.size == frame) {
    unsigned char* pixels = picture.resampled ? picture.resampled.get() : picture.read.bgr.data();
    DrawCaption(index, pixels);
    return picture;
  }
  FittedPicture framed;
  framed.read = AllocatePicture(frame.width, frame.height);
  framed.size = frame;
  unsigned char* out = framed.read.bgr.data();
  const Size size = picture.size;
  // One side too large is enough, and the picture is then stretched to the full frame on both
  // sides, whatever its shape.
  if (size.width > frame.width || size.height > frame.height) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = size.width;
    header.biHeight = size.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    unsigned char* stretched = nullptr;
    ResampleBitmap(picture.Pixels(), header, &stretched, frame.width, frame.height);
    if (stretched == nullptr) throw PictureError("not enough memory to stretch the picture");
    std::memcpy(out, stretched, framed.read.bgr.size());
    // The stretched buffer belongs to the caller and is released with free, not delete.
    std::free(stretched);
  } else {
    // The background is held as 0x00BBGGRR, so blue is in the high byte.
    const unsigned char bgr[3] = {static_cast<unsigned char>(spec_.background >> 16),
                                  static_cast<unsigned char>(spec_.background >> 8),
                                  static_cast<unsigned char>(spec_.background)};
    // One row of the background, then copies of it.
    const size_t frameRow = size_t{3} * frame.width;
    for (size_t p = 0; p < frameRow; p += 3) std::memcpy(out + p, bgr, 3);
    for (int row = 1; row < frame.height; ++row) std::memcpy(out + row * frameRow, out, frameRow);
    // Where the writer centres a smaller picture.
    const int x = (frame.width - size.width) / 2;
    // Counted from the bottom row, the first in memory: a picture 1001 high on a frame of 1080 has
    // 39 rows below it and 40 above.
    const int y = (frame.height - size.height) / 2;
    const size_t rowBytes = size_t{3} * size.width;
    for (int row = 0; row < size.height; ++row) {
      std::memcpy(out + (static_cast<size_t>(y + row) * frame.width + x) * 3,
                  picture.Pixels() + row * rowBytes, rowBytes);
    }
  }
  DrawCaption(index, out);
  return framed;
}

bool ShowText::HasSubtitles() const {
  return !events_.empty();
}

// Events already over are passed by. For frame 10 and end 100, events over [5, 40) and [30, 60)
// give 30, where the second joins the first.
int64_t ShowText::SubtitlesSteadyUntil(int64_t frame, int64_t end) const {
  int64_t until = end;
  for (const EventFrames& event : events_) {
    if (event.first > frame) {
      until = std::min(until, event.first);
    } else if (event.end > frame) {
      // An animated event can look different on each frame, and no answer can be sooner than the
      // next one.
      if (event.animated) return frame + 1;
      until = std::min(until, event.end);
    }
  }
  // At least one frame ahead, even when end is not past frame, so a caller stepping by the result
  // moves on.
  return std::max(until, frame + 1);
}

void ShowText::DrawSubtitles(int64_t frame, unsigned char* canvas) {
  DrawSubtitles(frame, render::Canvas{canvas, spec_.frame.width, spec_.frame.height});
}

void ShowText::DrawSubtitles(int64_t frame, const render::Canvas& canvas) {
  const bool shown = std::any_of(events_.begin(), events_.end(),
                                 [frame](const EventFrames& e) { return e.first <= frame && frame < e.end; });
  // Leaves before Painter() is asked for anything on a frame without subtitles.
  if (!shown) return;
  DrawOverlay(Painter().SubtitlesAt(FrameMs(frame, spec_.rate)), canvas);
}

}  // namespace dravik::show
