// The show engine: a list of pictures with durations in, a stream out.
//
//   ShowSpec spec;
//   spec.pictures = {{"a.jpg", std::nullopt}, {"b.png", 2 * kMicrosPerSecond}};
//   spec.output = "show.y4m";
//   ShowResult result = RunShow(spec, cancelEvent, observer);
//
// The engine reads the pictures ahead on a few threads, fits each into the
// frame, and appends it through CDravik's public calls, a picture that does
// not move as one conversion with a repeat count.
#ifndef DRAVIK_SHOW_SHOW_H
#define DRAVIK_SHOW_SHOW_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Dravik.h"
#include "caption/caption_spec.h"
#include "durations.h"
#include "encode/settings.h"
#include "fit.h"
#include "fitted_picture.h"
#include "motion.h"
#include "picture/load_picture.h"
#include "picture_queue.h"
#include "pixel_aspect.h"

namespace dravik::show {

// One picture of the show as the user named it.
struct PictureEntry {
  std::string path;
  std::optional<int64_t> durationMicros;  // none: the show's default duration
  MotionSettings motion;                  // unset: the show's
  PictureCaption caption{};               // its words, or a title card
  // A picture the host handed over as pixels: read from here, not from
  // path, which then only names it in messages ("picture 3").
  std::shared_ptr<const Picture> pixels{};
};

// The writer opening: a standard one, or one at any rate.
enum class Opening {
  kPal,
  kNtsc,
  kRate
};
enum class Scan {
  kProgressive,
  kTopFieldFirst,
  kBottomFieldFirst
};

struct ShowSpec {
  std::vector<PictureEntry> pictures;
  int64_t defaultDurationMicros = 5 * kMicrosPerSecond;
  Opening opening = Opening::kNtsc;
  FrameRate rate{30000, 1001};  // exactly what the stream header says; num at most 10^6
  Scan scan = Scan::kProgressive;
  Size frame{720, 480};  // the writer's frame: its width a multiple of 4
  FitMode fit = FitMode::kLetterbox;
  unsigned background = 0;  // 0x00BBGGRR
  // The pixel shape: written in the header when known, and what fitting,
  // motion and the storyboard draw with (PixelAspect). The PAL and NTSC
  // openings without it write 0:0, as does every stream whose aspect was
  // not given; pixels are then square.
  SampleAspect sampleAspect;
  bool raw = false;          // frames without their FRAME markers
  bool keepGoing = false;    // skip pictures that cannot be read, with a warning
  std::string output = "-";  // a file, or "-" for standard output
  // A file or pipe handle the host holds, written instead of output when
  // set (output is "-" then). The writer that adopts it closes it and sets
  // *outputHandleAdopted; a show that ends before leaves it to the host.
  HANDLE outputHandle = nullptr;
  std::shared_ptr<bool> outputHandleAdopted;
  // Files the pictures were listed in: never written, however named.
  std::vector<std::string> listFiles;
  // Motion and transitions for every picture; with none anywhere, each
  // picture is fitted once and appended with its frame count.
  MotionSettings motion;
  int renderThreads = 0;  // for motion: 0 = one per processor (at most 8)
  // Whether the automatic motion frames faces: unset, where the build finds
  // them; true, asked for (a build without them refuses the show); false, off.
  std::optional<bool> faces;
  uint32_t seed = 0;  // of random transitions and dissolves
  // An output named show.mp4 (.mkv, .webm, .mov, .mpg) is a finished video
  // with these settings (show/encode/encoder.h).
  EncodeSettings encode;
  // Every duration and transition scaled by one factor so that the show
  // lasts this long, or as long as the music.
  std::optional<int64_t> lengthMicros;
  bool fitToAudio = false;
  // Captions on every picture, and subtitles over the show.
  ShowCaptions captions;
};

struct ShowProgress {
  int picture;  // 1-based, the picture being written
  int pictures;
  int64_t framesWritten;
  int64_t framesTotal;  // less the frames of skipped pictures
};

// Told what the show is doing; called on the thread that runs the show.
class ShowObserver {
 public:
  virtual ~ShowObserver() = default;
  // Before each picture and after it; last once with final set when the
  // stream is closed.
  virtual void OnProgress(const ShowProgress& progress, bool final) {
    (void)progress;
    (void) final;
  }
  // In words: a picture skipped with keepGoing ("skipped PATH: why"), or
  // one whose time rounds to no frame.
  virtual void OnWarning(const std::string& text) { (void)text; }
};

enum class ShowStatus {
  kFinished,   // every picture that could be read is in the stream
  kCancelled,  // the cancel event was set; the stream ends on a whole frame
  kFailed,     // no output, a picture that cannot be read, a failed write
  kRefused     // the show cannot be written as given (too long, or its
               // output is one of its pictures); nothing was touched
};

struct ShowResult {
  ShowStatus status = ShowStatus::kFinished;
  // For all but kFinished: what happened, in words, for the user.
  std::string message;
  int64_t framesWritten = 0;
  int picturesRead = 0;
};

// Reads picture index of the show and fits it into the frame, as the stream
// takes it; throws PictureError, also when the cancel event (may be null)
// is set while the file is read. Safe to call from several threads.
FittedPicture PrepareShowPicture(const ShowSpec& spec, size_t index,
                                 const std::function<void(uint64_t)>& makeRoom, HANDLE cancel = nullptr);

// "standard output", "the output" (a handle) or the file's name, for
// messages.
std::string OutputName(const ShowSpec& spec);

// The picture of an entry: its pixels as handed over, or its file read
// (LoadPicture). Throws PictureError.
Picture LoadEntryPicture(const PictureEntry& entry, const LoadRequest& request);

// Why the stream must not be written to spec.output (one of the pictures
// or list files however named, or a name with a picture's extension), if
// it must not.
std::optional<std::string> OutputRefusal(const ShowSpec& spec);

// The extension of a file name in lower case, without its dot ("" for
// none); trailing dots and spaces are dropped first, as Windows drops them
// from a name ("photo.jpg." opens photo.jpg there).
std::string ExtensionOf(const std::string& path);
// Whether the name has one of the picture formats' extensions.
bool HasPictureExtension(const std::string& name);

// Frames of each picture: a picture ending at T seconds ends at frame
// round(T x rate). None when the show is too long.
std::optional<std::vector<int64_t>> ShowFrameCounts(const ShowSpec& spec);
// The warning for picture index, which gets no frame.
std::string NoFrameWarning(const ShowSpec& spec, size_t index);

// A stream faster than this many bytes a second is most likely a mistaken
// frame size.
constexpr double kFastStreamBytes = 1e9;
// The longest stream header the writer writes.
constexpr int kLongestHeaderBytes = 80;

// A warning, with the stream's size, for a show of `frames` frames whose
// stream comes faster than kFastStreamBytes a second or would not fit in
// the free space of the output's disk; none for any other.
std::optional<std::string> StreamSizeWarning(const ShowSpec& spec, int64_t frames);

// Without keepGoing, the first picture that cannot be opened, as "PATH:
// why", so that a name mistyped late in a long list stops the show before
// anything is written.
std::optional<std::string> UnreadablePicture(const ShowSpec& spec);

// The show's pictures, made by PrepareShowPicture ahead of the caller on
// PictureWorkers() threads.
PictureQueue<FittedPicture> ShowPictureQueue(const ShowSpec& spec, HANDLE cancel = nullptr);

// The show with every picture's duration and every transition scaled by
// one factor so that it lasts micros: each picture ends at its end time
// times the factor, rounded to the microsecond, the last one at micros.
// None when the show is too long.
std::optional<ShowSpec> ScaledShow(const ShowSpec& spec, int64_t micros);

// Writes the show. The output is created (or truncated) only once the
// first picture has been read; with lengthMicros or fitToAudio, the show
// is scaled to that length first (ScaledShow). cancel is a manual-reset event that the caller may set
// at any time (from a signal handler on Linux); the stream then ends after
// the frame being written. Throws std::exception only for what leaves the
// show no way on (no memory for its threads, say).
ShowResult RunShow(const ShowSpec& spec, HANDLE cancel, ShowObserver& observer);

}  // namespace dravik::show

#endif
