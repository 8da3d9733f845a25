/*
 * Turns the options into a finished stream and an exit status. RunShow settles the frame count of
 * each picture before it opens the output, then takes fitted pictures from a queue one at a time
 * and appends them through the writer. A PictureError either ends the run or skips that picture,
 * depending on keepGoing. The cancel signal is asked before each picture and passed into each
 * append; a cancel leaves the loop for the same close and last progress line as a full run.
 */
#include "show.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cancel.h"
#include "error_text.h"
#include "output.h"
#include "picture/load_picture.h"
#include "picture_queue.h"
#include "progress.h"
#include "show_writer.h"

namespace cli {
namespace {

void Say(const std::string& text) {
  std::fprintf(stderr, "dravik: %s\n", text.c_str());
}

std::string FramesText(const ShowWriter& writer) {
  const int64_t frames = writer.FramesWritten();
  return (writer.CountExact() ? "" : "at least ") + std::to_string(frames) +
         (frames == 1 ? " whole frame" : " whole frames");
}

// Reads picture index and fits it into the frame; runs on the queue's threads.
FittedPicture PreparePicture(const Options& options, size_t index,
                             const std::function<void(uint64_t)>& makeRoom) {
  LoadRequest request;
  request.background = options.background;
  request.wanted = [&options](Size upright) {
    return NeededSize(upright, options.frame, options.fit, options.pixelAspect);
  };
  request.makeRoom = makeRoom;
  return FitPicture(LoadPicture(options.pictures[index].path, request), options.frame, options.fit,
                    options.pixelAspect);
}

}  // namespace

int RunShow(const Options& options) {
  std::vector<int64_t> durations;
  for (const PictureEntry& entry : options.pictures) {
    durations.push_back(entry.durationMicros.value_or(options.defaultDurationMicros));
  }
  const auto counts = FrameCounts(durations, options.rate);
  if (!counts) {
    Say("the show is too long (at most " + std::to_string(kMaxDurationMicros / kMicrosPerSecond) +
        " seconds)");
    return kExitUsage;
  }
  int64_t framesTotal = 0;
  for (int64_t count : *counts) framesTotal += count;

  // Declared outside the try because the writer keeps a reference to it, so it must outlive the
  // writer.
  std::optional<Output> output;
  try {
    output = Output::Open(options.output);
  } catch (const OutputError& error) {
    Say(error.what());
    return kExitFailure;
  }
  CancelSignal cancel;
  ShowWriter writer(options, *output);
  if (!writer.Open()) {
    Say("cannot start the stream on " + output->Name() + ": " + LastErrorText());
    return kExitFailure;
  }

  Progress progress(!options.quiet);
  const int pictures = static_cast<int>(options.pictures.size());
  PictureQueue queue(
      options.pictures.size(),
      [&options](size_t index, const std::function<void(uint64_t)>& makeRoom) {
        return PreparePicture(options, index, makeRoom);
      },
      PictureWorkers());
  int picturesRead = 0;
  for (int i = 0; i < pictures; ++i) {
    if (cancel.Requested()) break;
    const std::string& path = options.pictures[i].path;
    const int64_t frames = (*counts)[i];
    ProgressState state{i + 1, pictures, writer.FramesWritten(), framesTotal};
    progress.Update(state);
    AppendOutcome outcome;
    try {
      // The queue must hand pictures over in index order, since path and frames are those of
      // picture i.
      const FittedPicture picture = queue.Take();
      ++picturesRead;
      // The callback counts from zero for each picture: with 375 frames before it and 25 of its
      // own, the line shows 400.
      const int64_t before = writer.FramesWritten();
      outcome = writer.Append(picture, frames, cancel.Event(), [&](int64_t written) {
        state.framesWritten = before + written;
        progress.Update(state);
      });
    } catch (const PictureError& error) {
      progress.Finish();
      if (!options.keepGoing) {
        writer.Close();
        Say(path + ": " + error.what());
        return kExitFailure;
      }
      Say("warning: skipped " + path + ": " + error.what());
      // Skipped frames leave the total so the bar can still fill: 1250 less a skipped 125 leaves
      // 1125.
      framesTotal -= frames;
      continue;
    }
    if (outcome == AppendOutcome::kWriteFailed) {
      // Fetched before the close and the progress output, whose own system calls could replace the
      // last error.
      const std::string reason = LastErrorText();
      writer.Close();
      progress.Finish();
      Say("cannot write to " + output->Name() + ": " + reason + " (" + FramesText(writer) + " written)");
      return kExitFailure;
    }
    if (outcome == AppendOutcome::kCancelled) break;
  }
  writer.Close();
  progress.Update({pictures, pictures, writer.FramesWritten(), framesTotal}, true);
  progress.Finish();

  // Asked again after the loop, so a cancel that arrives during the last picture also exits with
  // 130, even if all frames were written.
  if (cancel.Requested()) {
    Say("cancelled: " + FramesText(writer) + " written to " + output->Name());
    return kExitCancelled;
  }
  if (picturesRead == 0) {
    Say("no picture could be read");
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace cli
