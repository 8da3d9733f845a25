#include "show.h"

#include <string>
#include <vector>

#include "error_text.h"
#include "output.h"
#include "picture/load_picture.h"
#include "picture_queue.h"
#include "show_writer.h"

namespace dravik::show {
namespace {

bool IsSet(HANDLE event) {
  return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

ShowResult Ended(ShowStatus status, std::string message, const ShowWriter* writer, int picturesRead) {
  ShowResult result;
  result.status = status;
  result.message = std::move(message);
  if (writer) {
    result.framesWritten = writer->FramesWritten();
    result.countExact = writer->CountExact();
  }
  result.picturesRead = picturesRead;
  return result;
}

std::string FramesText(const ShowWriter& writer) {
  const int64_t frames = writer.FramesWritten();
  return (writer.CountExact() ? "" : "at least ") + std::to_string(frames) +
         (frames == 1 ? " whole frame" : " whole frames");
}

// Reads picture index and fits it into the frame; runs on the queue's threads.
FittedPicture PreparePicture(const ShowSpec& spec, size_t index,
                             const std::function<void(uint64_t)>& makeRoom) {
  LoadRequest request;
  request.background = spec.background;
  request.wanted = [&spec](Size upright) {
    return NeededSize(upright, spec.frame, spec.fit, spec.pixelAspect);
  };
  request.makeRoom = makeRoom;
  return FitPicture(LoadPicture(spec.pictures[index].path, request), spec.frame, spec.fit, spec.pixelAspect);
}

}  // namespace

ShowResult RunShow(const ShowSpec& spec, HANDLE cancel, ShowObserver& observer) {
  std::vector<int64_t> durations;
  for (const PictureEntry& entry : spec.pictures) {
    durations.push_back(entry.durationMicros.value_or(spec.defaultDurationMicros));
  }
  const auto counts = FrameCounts(durations, spec.rate);
  if (!counts) {
    return Ended(ShowStatus::kRefused,
                 "the show is too long (at most " + std::to_string(kMaxDurationMicros / kMicrosPerSecond) +
                     " seconds)",
                 nullptr, 0);
  }
  int64_t framesTotal = 0;
  for (int64_t count : *counts) framesTotal += count;

  std::optional<Output> output;
  try {
    output = Output::Open(spec.output);
  } catch (const OutputError& error) {
    return Ended(ShowStatus::kFailed, error.what(), nullptr, 0);
  }
  ShowWriter writer(spec, *output);
  if (!writer.Open()) {
    return Ended(ShowStatus::kFailed, "cannot start the stream on " + output->Name() + ": " + LastErrorText(),
                 nullptr, 0);
  }

  const int pictures = static_cast<int>(spec.pictures.size());
  PictureQueue queue(
      spec.pictures.size(),
      [&spec](size_t index, const std::function<void(uint64_t)>& makeRoom) {
        return PreparePicture(spec, index, makeRoom);
      },
      PictureWorkers());
  int picturesRead = 0;
  for (int i = 0; i < pictures; ++i) {
    if (IsSet(cancel)) break;
    const std::string& path = spec.pictures[i].path;
    const int64_t frames = (*counts)[i];
    ShowProgress state{i + 1, pictures, writer.FramesWritten(), framesTotal};
    observer.OnProgress(state, false);
    AppendOutcome outcome;
    try {
      const FittedPicture picture = queue.Take();
      ++picturesRead;
      const int64_t before = writer.FramesWritten();
      outcome = writer.Append(picture, frames, cancel, [&](int64_t written) {
        state.framesWritten = before + written;
        observer.OnProgress(state, false);
      });
    } catch (const PictureError& error) {
      if (!spec.keepGoing) {
        writer.Close();
        return Ended(ShowStatus::kFailed, path + ": " + error.what(), &writer, picturesRead);
      }
      observer.OnWarning("skipped " + path + ": " + error.what());
      framesTotal -= frames;
      continue;
    }
    if (outcome == AppendOutcome::kWriteFailed) {
      const std::string reason = LastErrorText();
      writer.Close();
      return Ended(
          ShowStatus::kFailed,
          "cannot write to " + output->Name() + ": " + reason + " (" + FramesText(writer) + " written)",
          &writer, picturesRead);
    }
    if (outcome == AppendOutcome::kCancelled) break;
  }
  writer.Close();
  observer.OnProgress({pictures, pictures, writer.FramesWritten(), framesTotal}, true);

  if (IsSet(cancel)) {
    return Ended(ShowStatus::kCancelled, "cancelled: " + FramesText(writer) + " written to " + output->Name(),
                 &writer, picturesRead);
  }
  if (picturesRead == 0) return Ended(ShowStatus::kFailed, "no picture could be read", &writer, picturesRead);
  return Ended(ShowStatus::kFinished, {}, &writer, picturesRead);
}

}  // namespace dravik::show
