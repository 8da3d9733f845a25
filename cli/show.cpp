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

void say(const std::string& text) {
  std::fprintf(stderr, "dravik: %s\n", text.c_str());
}

std::string frames_text(const ShowWriter& writer) {
  const int64_t frames = writer.frames_written();
  return (writer.count_exact() ? "" : "at least ") + std::to_string(frames) +
         (frames == 1 ? " whole frame" : " whole frames");
}

// Reads picture index and fits it into the frame; runs on the queue's threads.
FittedPicture prepare_picture(const Options& options, size_t index,
                              const std::function<void(uint64_t)>& make_room) {
  LoadRequest request;
  request.background = options.background;
  request.wanted = [&options](Size upright) {
    return needed_size(upright, options.frame, options.fit, options.pixel_aspect);
  };
  request.make_room = make_room;
  return fit_picture(load_picture(options.pictures[index].path, request), options.frame, options.fit,
                     options.pixel_aspect);
}

}  // namespace

int run_show(const Options& options) {
  std::vector<int64_t> durations;
  for (const PictureEntry& entry : options.pictures) {
    durations.push_back(entry.duration_micros.value_or(options.default_duration_micros));
  }
  const auto counts = frame_counts(durations, options.rate);
  if (!counts) {
    say("the show is too long (at most " + std::to_string(kMaxDurationMicros / kMicrosPerSecond) +
        " seconds)");
    return kExitUsage;
  }
  int64_t frames_total = 0;
  for (int64_t count : *counts) frames_total += count;

  std::optional<Output> output;
  try {
    output = Output::open(options.output);
  } catch (const OutputError& error) {
    say(error.what());
    return kExitFailure;
  }
  CancelSignal cancel;
  ShowWriter writer(options, *output);
  if (!writer.open()) {
    say("cannot start the stream on " + output->name() + ": " + last_error_text());
    return kExitFailure;
  }

  Progress progress(!options.quiet);
  const int pictures = static_cast<int>(options.pictures.size());
  PictureQueue queue(
      options.pictures.size(),
      [&options](size_t index, const std::function<void(uint64_t)>& make_room) {
        return prepare_picture(options, index, make_room);
      },
      picture_workers());
  int pictures_read = 0;
  for (int i = 0; i < pictures; ++i) {
    if (cancel.requested()) break;
    const std::string& path = options.pictures[i].path;
    const int64_t frames = (*counts)[i];
    ProgressState state{i + 1, pictures, writer.frames_written(), frames_total};
    progress.update(state);
    AppendOutcome outcome;
    try {
      const FittedPicture picture = queue.take();
      ++pictures_read;
      const int64_t before = writer.frames_written();
      outcome = writer.append(picture, frames, cancel.event(), [&](int64_t written) {
        state.frames_written = before + written;
        progress.update(state);
      });
    } catch (const PictureError& error) {
      progress.finish();
      if (!options.keep_going) {
        writer.close();
        say(path + ": " + error.what());
        return kExitFailure;
      }
      say("warning: skipped " + path + ": " + error.what());
      frames_total -= frames;
      continue;
    }
    if (outcome == AppendOutcome::WriteFailed) {
      const std::string reason = last_error_text();
      writer.close();
      progress.finish();
      say("cannot write to " + output->name() + ": " + reason + " (" + frames_text(writer) + " written)");
      return kExitFailure;
    }
    if (outcome == AppendOutcome::Cancelled) break;
  }
  writer.close();
  progress.update({pictures, pictures, writer.frames_written(), frames_total}, true);
  progress.finish();

  if (cancel.requested()) {
    say("cancelled: " + frames_text(writer) + " written to " + output->name());
    return kExitCancelled;
  }
  if (pictures_read == 0) {
    say("no picture could be read");
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace cli
