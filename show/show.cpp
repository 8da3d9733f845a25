/*
 * Turns a list of pictures into a video stream, each picture held for its count of frames, after
 * checking that the show can be made. RunShow first fits the durations to a wanted length, then
 * counts frames, refuses or warns, and hands a moving show to RunMotionShow. For a still show, a
 * queue prepares the pictures through PrepareShowPicture, and the loop takes them in order;
 * pictures, frame counts and queue results share one index. The stream starts only once a picture
 * has been read, and a skipped picture's time is filled with the background, so later pictures
 * keep their place.
 */
#include "show.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "caption/show_text.h"
#include "caption/text_painter.h"
#include "encode/encoder.h"
#include "error_text.h"
#include "faces/face_finder.h"
#include "motion_show.h"
#include "output.h"
#include "picture/load_picture.h"
#include "picture/readable.h"
#include "picture_queue.h"
#include "show_stream.h"
#include "show_writer.h"

namespace dravik::show {
namespace {

// Adding kMicrosPerSecond to the fraction keeps its leading zeros. For 1050000, the fraction 50000
// becomes 1050000, loses its first digit to give 050000, then its trailing zeros, and the result
// is 1.05. A whole number of seconds gets no point.
std::string SecondsText(int64_t micros) {
  std::string text = std::to_string(micros / kMicrosPerSecond);
  int64_t fraction = micros % kMicrosPerSecond;
  if (fraction == 0) return text;
  std::string digits = std::to_string(kMicrosPerSecond + fraction).substr(1);
  digits.erase(digits.find_last_not_of('0') + 1);
  return text + "." + digits;
}

// Keeps a rate that is not whole as an exact fraction: 25/1 gives 25, but 30000/1001 stays
// 30000/1001. The denominator must not be zero.
std::string RateText(FrameRate rate) {
  if (rate.num % rate.den == 0) return std::to_string(rate.num / rate.den);
  return std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

// "15.6 TB", "1.4 GB", "310.2 MB": decimal units, as disks are sold.
std::string BytesText(double bytes) {
  char text[40];
  if (bytes >= 1e12) {
    std::snprintf(text, sizeof text, "%.1f TB", bytes / 1e12);
  } else if (bytes >= 1e9) {
    std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
  } else {
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
  }
  return text;
}

// Two pixels of the background: centred on it, a frame of nothing else.
FittedPicture BackgroundPicture(unsigned background) {
  FittedPicture picture;
  picture.read.width = picture.read.height = 2;
  picture.size = {2, 2};
  // Bits 16 to 23 go first into the bgr buffer: background 0x112233 gives the bytes 11, 22, 33 for
  // each of the four pixels.
  for (int p = 0; p < 4; ++p) {
    picture.read.bgr.insert(picture.read.bgr.end(), {static_cast<unsigned char>(background >> 16),
                                                     static_cast<unsigned char>(background >> 8),
                                                     static_cast<unsigned char>(background)});
  }
  return picture;
}

}  // namespace

// Gives at most one warning. The data rate is tested first, so a stream that is too fast is
// reported as such even if it would not fit on the disk either. The sums are in doubles, where a
// huge frame size or count cannot overflow.
std::optional<std::string> StreamSizeWarning(const ShowSpec& spec, int64_t frames) {
  const double record = static_cast<double>(StreamRecordBytes(spec));
  const double stream = kLongestHeaderBytes + record * static_cast<double>(frames);
  const double perSecond = record * static_cast<double>(spec.rate.num) / spec.rate.den;
  const std::string size = "the stream will take " + BytesText(stream);
  if (perSecond > kFastStreamBytes) {
    return size + ", " + BytesText(perSecond) + " a second (" + std::to_string(spec.frame.width) + " x " +
           std::to_string(spec.frame.height) + " pixels at " + RateText(spec.rate) +
           " frames per second): is that the frame size meant?";
  }
  // An output handle has no path to look up, and an empty answer from FreeBytesFor means no disk
  // warning.
  const std::optional<uint64_t> free = spec.outputHandle ? std::nullopt : FreeBytesFor(spec.output);
  if (free && stream > static_cast<double>(*free)) {
    return size + ", more than the " + BytesText(static_cast<double>(*free)) + " free on the disk of " +
           OutputName(spec);
  }
  return std::nullopt;
}

// Drops dots and spaces at the end first, as Windows does in file names, so "Photo.JPG. " gives
// jpg. A dot with a slash or backslash after it belongs to a folder: my.dir/file has no extension.
// A name of dots alone becomes empty and gives an empty result.
std::string ExtensionOf(const std::string& path) {
  const std::string name = path.substr(0, path.find_last_not_of(". ") + 1);
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || name.find_first_of("/\\", dot) != std::string::npos) return {};
  std::string extension = name.substr(dot + 1);
  // The parameter is unsigned char because tolower is undefined for negative values, which a plain
  // char can hold for bytes outside ASCII.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

bool HasPictureExtension(const std::string& name) {
  // Entries must be lower case, since ExtensionOf returns lower case and the comparison is exact.
  static const char* const kExtensions[] = {"bmp", "dib", "jpg",  "jpeg", "jpe",  "jfif", "png",
                                            "gif", "tif", "tiff", "webp", "heic", "heif", "avif"};
  const std::string extension = ExtensionOf(name);
  return std::find(std::begin(kExtensions), std::end(kExtensions), extension) != std::end(kExtensions);
}

std::string OutputName(const ShowSpec& spec) {
  if (spec.outputHandle) return "the output";
  return spec.output == "-" ? std::string("standard output") : spec.output;
}

// Pixels already in memory are returned as a copy, so the entry keeps its own. Their size is
// announced through makeRoom before the copy is made, when the caller gave such a function.
Picture LoadEntryPicture(const PictureEntry& entry, const LoadRequest& request) {
  if (!entry.pixels) return LoadPicture(entry.path, request);
  if (request.makeRoom) request.makeRoom(entry.pixels->bgr.size());
  return *entry.pixels;
}

// Tests the output before the stream is started, so that writing cannot destroy one of the show's
// own inputs. Standard output and a handle have no file name to compare and pass at once. The
// result is the message to show, or empty if the output may be used.
std::optional<std::string> OutputRefusal(const ShowSpec& spec) {
  if (spec.output == "-" || spec.outputHandle) return std::nullopt;
  std::vector<std::string> inputs;
  for (const PictureEntry& entry : spec.pictures) {
    // Title cards are painted and pixels in memory are copied, so neither has an input file that
    // could be overwritten.
    if (!entry.caption.titleCard && !entry.pixels) inputs.push_back(entry.path);
  }
  if (!spec.captions.subtitles.empty()) inputs.push_back(spec.captions.subtitles);
  if (auto input = InputAtOutput(spec.output, inputs)) {
    return "the output " + spec.output + " is the picture " + *input + ": give the stream a file of its own";
  }
  if (auto list = InputAtOutput(spec.output, spec.listFiles)) {
    return "the output " + spec.output + " is the list file " + *list + ": give the stream a file of its own";
  }
  // Refused by name alone, whether or not the show reads such a file.
  if (HasPictureExtension(spec.output)) {
    return "the output " + spec.output +
           " has a picture's name: give the stream a name of its own, as show.y4m (or rename the output)";
  }
  if (OutputIsTerminal(spec.output)) {
    return "the output " + spec.output + " is a terminal: give -o FILE or send the stream to a pipe";
  }
  return std::nullopt;
}

// The loader learns through request.wanted what size this frame and fit need, from the picture's
// upright size. Without a cancel handle, request.cancelled stays empty. ShowPictureQueue calls
// this for each index, and what it throws is sorted out in RunShow's loop.
FittedPicture PrepareShowPicture(const ShowSpec& spec, size_t index,
                                 const std::function<void(uint64_t)>& makeRoom, HANDLE cancel) {
  LoadRequest request;
  request.background = spec.background;
  request.wanted = [&spec](Size upright) {
    return NeededSize(upright, spec.frame, spec.fit, PixelAspect(spec.sampleAspect));
  };
  request.makeRoom = makeRoom;
  if (cancel) request.cancelled = [cancel] { return CancelSet(cancel); };
  if (spec.pictures[index].caption.titleCard) {
    FittedPicture card;
    // A card is painted for the frame, so it takes the frame's size and skips FitPicture.
    card.read = TitleCardPicture(spec, index);
    card.size = spec.frame;
    return card;
  }
  return FitPicture(LoadEntryPicture(spec.pictures[index], request), spec.frame, spec.fit,
                    PixelAspect(spec.sampleAspect));
}

std::optional<std::string> UnreadablePicture(const ShowSpec& spec) {
  // With keepGoing an unreadable file does not stop the show up front; RunShow's loop deals with
  // it when its turn comes.
  if (spec.keepGoing) return std::nullopt;
  std::vector<std::string> paths;
  for (const PictureEntry& entry : spec.pictures) {
    if (!entry.caption.titleCard && !entry.pixels) paths.push_back(entry.path);
  }
  return FirstUnreadable(paths);
}

// The queue's function holds spec by reference, so the spec must outlive the queue.
PictureQueue<FittedPicture> ShowPictureQueue(const ShowSpec& spec, HANDLE cancel) {
  return PictureQueue<FittedPicture>(
      spec.pictures.size(),
      [&spec, cancel](size_t index, const std::function<void(uint64_t)>& makeRoom) {
        return PrepareShowPicture(spec, index, makeRoom, cancel);
      },
      PictureWorkers());
}

// Returns a copy of the show stretched or shrunk to last exactly micros. Crossfades and fades are
// scaled by the same factor, so they keep their share of the time. The result is empty if the old
// or the new length is zero or over the limit.
std::optional<ShowSpec> ScaledShow(const ShowSpec& spec, int64_t micros) {
  int64_t total = 0;
  for (const PictureEntry& entry : spec.pictures) {
    total += entry.durationMicros.value_or(spec.defaultDurationMicros);
    if (total > kMaxDurationMicros) return std::nullopt;
  }
  // A zero total would divide by zero in the factor below.
  if (total == 0 || micros <= 0 || micros > kMaxDurationMicros) return std::nullopt;
  // In doubles: exact to far below a microsecond at these sizes, and the same
  // on every build.
  const double factor = static_cast<double>(micros) / static_cast<double>(total);
  // An unset time stays unset, so an entry without a fade of its own does not gain one here.
  auto scaled = [&](std::optional<int64_t>& value) {
    if (value) value = std::llround(static_cast<double>(*value) * factor);
  };
  ShowSpec result = spec;
  int64_t end = 0;
  int64_t scaledEnd = 0;
  for (size_t i = 0; i < result.pictures.size(); ++i) {
    PictureEntry& entry = result.pictures[i];
    end += entry.durationMicros.value_or(spec.defaultDurationMicros);
    // Rounds the end of each picture, not its duration, so rounding errors do not add up, and the
    // last end is micros itself. Three pictures of 1 s fitted to 10 s end at 3333333, 6666667 and
    // 10000000, so they last 3333333, 3333334 and 3333333 microseconds.
    const int64_t next =
        i + 1 == result.pictures.size() ? micros : std::llround(static_cast<double>(end) * factor);
    entry.durationMicros = next - scaledEnd;
    scaledEnd = next;
    scaled(entry.motion.crossfadeMicros);
    scaled(entry.motion.fadeInMicros);
    scaled(entry.motion.fadeOutMicros);
  }
  scaled(result.motion.crossfadeMicros);
  scaled(result.motion.fadeInMicros);
  scaled(result.motion.fadeOutMicros);
  // Clears both requests for a length, since RunShow calls itself with this result and would
  // otherwise scale it again without end.
  result.lengthMicros.reset();
  result.fitToAudio = false;
  return result;
}

// Count i belongs to picture i. RunShow takes an empty result to mean that the show is too long.
std::optional<std::vector<int64_t>> ShowFrameCounts(const ShowSpec& spec) {
  std::vector<int64_t> durations;
  for (const PictureEntry& entry : spec.pictures) {
    durations.push_back(entry.durationMicros.value_or(spec.defaultDurationMicros));
  }
  return FrameCounts(durations, spec.rate);
}

std::string NoFrameWarning(const ShowSpec& spec, size_t index) {
  const PictureEntry& entry = spec.pictures[index];
  return entry.path +
         " gets no frame: " + SecondsText(entry.durationMicros.value_or(spec.defaultDurationMicros)) +
         " s ends within the frame before it at " + RateText(spec.rate) + " frames per second";
}

// Cheap refusals come before the slower work, and nothing is written until they have passed. The
// cancel handle is looked at between pictures and passed on to the loading and writing, so a
// cancel can also take effect inside one.
ShowResult RunShow(const ShowSpec& spec, HANDLE cancel, ShowObserver& observer) {
  if (spec.lengthMicros || spec.fitToAudio) {
    int64_t micros = spec.lengthMicros.value_or(0);
    // The music's length replaces lengthMicros when both are given.
    if (spec.fitToAudio) {
      try {
        micros = MusicMicros(spec.encode.audio);
      } catch (const EncoderError& error) {
        return ShowEnded(ShowStatus::kRefused, error.what(), nullptr, 0);
      }
      if (micros == 0) {
        return ShowEnded(ShowStatus::kRefused, "the music has no sound to fit the show to", nullptr, 0);
      }
    }
    const std::optional<ShowSpec> scaled = ScaledShow(spec, micros);
    if (!scaled) {
      return ShowEnded(ShowStatus::kRefused,
                       "the show is too long (at most " +
                           std::to_string(kMaxDurationMicros / kMicrosPerSecond) + " seconds)",
                       nullptr, 0);
    }
    // The scaled spec lives until this call returns, so references to it held by the queue stay
    // valid.
    return RunShow(*scaled, cancel, observer);
  }
  const auto counts = ShowFrameCounts(spec);
  if (!counts) {
    return ShowEnded(ShowStatus::kRefused,
                     "the show is too long (at most " +
                         std::to_string(kMaxDurationMicros / kMicrosPerSecond) + " seconds)",
                     nullptr, 0);
  }
  if (auto refusal = OutputRefusal(spec)) return ShowEnded(ShowStatus::kRefused, *refusal, nullptr, 0);
  if (auto refusal = TextRefusal(spec)) return ShowEnded(ShowStatus::kRefused, *refusal, nullptr, 0);
  // Only an explicit request is refused; when faces is unset, the show goes on without them.
  if (spec.faces.value_or(false) && !FindsFaces()) {
    return ShowEnded(ShowStatus::kRefused, "faces were asked for, but " + NoFacesReason(), nullptr, 0);
  }
  const bool encodes = Encodes(spec);
  if (encodes) {
    if (auto refusal = EncoderRefusal(spec)) {
      return ShowEnded(EncoderLacksMemory() ? ShowStatus::kFailed : ShowStatus::kRefused, *refusal, nullptr,
                       0);
    }
  }
  if (auto unreadable = UnreadablePicture(spec))
    return ShowEnded(ShowStatus::kFailed, *unreadable, nullptr, 0);
  int64_t framesTotal = 0;
  for (size_t i = 0; i < counts->size(); ++i) {
    framesTotal += (*counts)[i];
    // A picture without frames only gets a warning; it keeps its index and still passes through
    // the queue.
    if ((*counts)[i] == 0) observer.OnWarning(NoFrameWarning(spec, i));
  }
  // An encoded video takes a small part of the stream's bytes.
  if (!encodes) {
    if (auto warning = StreamSizeWarning(spec, framesTotal)) observer.OnWarning(*warning);
  }
  if (HasMotion(spec)) return RunMotionShow(spec, cancel, observer);
  std::optional<ShowText> text;
  if (HasText(spec)) {
    try {
      text.emplace(spec, [&observer](const std::string& warning) { observer.OnWarning(warning); });
    } catch (const CaptionError& error) {
      return ShowEnded(ShowStatus::kRefused, error.what(), nullptr, 0);
    }
  }

  // Made once the first picture has been read.
  ShowStream stream(spec, framesTotal, 1, cancel, observer);
  const int pictures = static_cast<int>(spec.pictures.size());
  int picturesRead = 0;
  // The picture the last progress line names: at a cancel, the one being
  // written.
  int shown = pictures;
  // A skipped picture's time shows the background, as in a moving show;
  // before the stream starts it is owed.
  const FittedPicture background = BackgroundPicture(spec.background);
  int64_t owed = 0;
  try {
    PictureQueue<FittedPicture> queue = ShowPictureQueue(spec, cancel);
    for (int i = 0; i < pictures; ++i) {
      if (CancelSet(cancel)) {
        // Picture i + 1 has not been begun, so the last progress line names the one before it; a
        // cancel before the first picture still names 1.
        shown = std::max(i, 1);
        break;
      }
      const std::string& path = spec.pictures[i].path;
      const int64_t frames = (*counts)[i];
      const ShowProgress state{i + 1, pictures, stream.FramesWritten(), framesTotal};
      observer.OnProgress(state, false);
      AppendOutcome outcome = AppendOutcome::kWritten;
      // Writes a picture without a caption of its own. AppendWithText takes its picture by move,
      // so it gets a copy, and the background can be used again for the next skipped picture. It
      // needs a started stream, because the writer is used directly.
      const auto write = [&](const FittedPicture& picture, int64_t count) {
        if (text && text->HasSubtitles()) {
          // The background of a skipped picture carries the subtitles of its time.
          FittedPicture copy;
          copy.read = picture.read;
          copy.size = picture.size;
          return AppendWithText(*text, *stream.Writer(), std::move(copy), kNoPicture, count, cancel,
                                stream.Progress(state));
        }
        return stream.Append(picture, count, state);
      };
      try {
        // Called once in each turn of the loop, also for pictures that fail, which keeps the queue
        // in step with i.
        FittedPicture picture = queue.Take();
        ++picturesRead;
        if (!stream.Started()) {
          if (auto failure = stream.Start())
            return ShowEnded(ShowStatus::kFailed, *failure, nullptr, picturesRead);
        }
        // Background time owed by pictures skipped before the start goes out ahead of this one,
        // and exchange clears the debt. If the first two pictures of 75 frames each were skipped,
        // 150 background frames come first.
        if (owed > 0) outcome = write(background, std::exchange(owed, 0));
        // If the owed frames failed or were cancelled, the outcome is kept and the picture is not
        // written after them.
        if (outcome == AppendOutcome::kWritten && text) {
          outcome = AppendWithText(*text, *stream.Writer(), std::move(picture), i, frames, cancel,
                                   stream.Progress(state));
        } else if (outcome == AppendOutcome::kWritten) {
          outcome = write(picture, frames);
        }
      } catch (const CaptionError& error) {
        stream.Close(!stream.Encodes());
        return stream.Ended(ShowStatus::kFailed, error.what() + stream.FailureNote(), picturesRead);
      } catch (const PictureError& error) {
        // OnUnread sorts the error into three cases: a cancel leaves the loop, a stop ends the
        // show as failed, and anything else skips this picture.
        const Unread unread = OnUnread(spec, cancel, path, error,
                                       [&](const std::string& warning) { observer.OnWarning(warning); });
        if (unread == Unread::kCancelled) {
          shown = i + 1;
          break;
        }
        if (unread == Unread::kStops) {
          stream.Close(!stream.Encodes());
          if (dynamic_cast<const PictureMemoryError*>(&error)) {
            return stream.OutOfMemory(path + ": " + error.what(), picturesRead);
          }
          return stream.Ended(ShowStatus::kFailed, path + ": " + error.what() + stream.FailureNote(),
                              picturesRead);
        }
        // The skipped picture still takes its full count of frames. Before the start there is no
        // writer yet, so the count is saved in owed.
        if (stream.Started()) {
          outcome = write(background, frames);
        } else {
          owed += frames;
        }
      }
      if (outcome == AppendOutcome::kWriteFailed) {
        // Copied before the close, so the report gives the reason of the failed write whatever
        // Close does.
        const std::string reason = stream.Writer()->WriteError();
        stream.Close(false);
        return stream.Ended(ShowStatus::kFailed, stream.WriteFailure(reason), picturesRead);
      }
      // Leaves only the loop: the frames written so far are still closed and committed below.
      if (outcome == AppendOutcome::kCancelled) {
        shown = i + 1;
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    // Memory that ran out anywhere in the loop or the queue ends here, with no path because no
    // single picture is to blame.
    stream.Close(!stream.Encodes());
    return stream.OutOfMemory({}, picturesRead);
  }
  // A cancelled stream of whole frames is a result too.
  if (!stream.Close(true)) {
    return stream.Ended(ShowStatus::kFailed, stream.Writer()->WriteError() + stream.FailureNote(),
                        picturesRead);
  }
  // Commit comes only after a close that succeeded, so a stream that failed to close is not
  // committed.
  if (auto failure = stream.Commit()) return stream.Ended(ShowStatus::kFailed, *failure, picturesRead);
  observer.OnProgress({shown, pictures, stream.FramesWritten(), framesTotal}, true);

  // Asked again at the end, so a cancel that arrives after the last picture is also reported as
  // one.
  if (CancelSet(cancel)) return stream.Cancelled(picturesRead);
  // Reached when the loop skipped all pictures: the stream was never started, and the frames in
  // owed were not written.
  if (picturesRead == 0)
    return ShowEnded(ShowStatus::kFailed, "no picture could be read", nullptr, picturesRead);
  return stream.Ended(ShowStatus::kFinished, {}, picturesRead);
}

}  // namespace dravik::show
