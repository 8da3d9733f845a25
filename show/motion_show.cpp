#include "motion_show.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "caption/show_text.h"
#include "caption/text_painter.h"
#include "frame_pipeline.h"
#include "motion_drawing.h"
#include "motion_pictures.h"
#include "picture/grey_map.h"
#include "processors.h"
#include "render/render.h"
#include "show_stream.h"
#include "show_writer.h"
#include "timeline.h"

namespace dravik::show {
namespace {

// Into an encoder, a quarter of the machine renders by default (at least
// one thread), and the encoder has the rest; else the processors this
// process may use are shared between rendering, converting and reading.
int RenderThreads(const ShowSpec& spec) {
  if (spec.renderThreads != 0) return spec.renderThreads;
  if (Encodes(spec)) return std::max(1, MachineThreads() / 4);
  return ShareThreads(UsableProcessors()).render;
}

bool ThreadsUnavailable(const std::system_error& error) {
  return error.code() == std::errc::resource_unavailable_try_again;
}

// The show loop: pictures read ahead on the loading threads, frames drawn
// on the render thread and converted on the converting ones, and written
// here, each unchanged frame once with its repeat count.
class MotionShow {
 public:
  MotionShow(const ShowSpec& spec, const Timeline& timeline, std::vector<Change> changes,
             std::vector<std::pair<std::string, GreyMap>> lumas, HANDLE cancel, ShowObserver& observer)
      : spec_(spec),
        timeline_(timeline),
        changes_(std::move(changes)),
        lumas_(std::move(lumas)),
        cancel_(cancel),
        observer_(observer),
        geometry_{spec.frame.width, spec.frame.height, PixelAspect(spec.sampleAspect)},
        renderer_(RenderThreads(spec)),
        stream_(spec, timeline.TotalFrames(), renderer_.threads() + Converters(), cancel, observer),
        pictures_(spec, timeline, render::DisplayShape(geometry_), cancel,
                  [this](std::string warning) { Warn(std::move(warning)); }) {}

  // Ends as OutOfMemory when memory or threads cannot be had.
  ShowResult Run();

 private:
  ShowResult RunFrames();
  // The render thread: every span's frames, handed over one by one.
  void RenderSpans();
  bool Emit(int64_t repeat, const std::function<void(std::vector<unsigned char>&)>& draw) {
    return pipeline_->Emit(repeat, drawing_, draw);
  }
  // Writes a frame handed over, once converted, repeat times; false when
  // the show ends here.
  bool Append(int buffer, int64_t repeat);
  // For the writing thread (that runs the show): a warning, in order.
  void Warn(std::string text) { pipeline_->Warn(std::move(text)); }
  // One converting thread for every two rendering threads, at least one:
  // they keep up with the rendering (more only take memory), and each holds
  // a frame in flight and working memory of its own.
  int Converters() const { return std::max(1, (renderer_.threads() + 1) / 2); }
  ShowResult Ended(ShowStatus status, std::string message) const {
    return stream_.Ended(status, std::move(message), pictures_.Read());
  }

  const ShowSpec& spec_;
  const Timeline& timeline_;
  const std::vector<Change> changes_;  // by the picture changed into
  const std::vector<std::pair<std::string, GreyMap>> lumas_;
  HANDLE cancel_;
  ShowObserver& observer_;
  const render::FrameGeometry geometry_;
  render::Renderer renderer_;
  ShowStream stream_;
  MotionPictures pictures_;
  std::unique_ptr<FramePipeline> pipeline_;
  std::optional<MotionDrawing> drawer_;
  std::optional<ShowText> text_;  // captions and subtitles, drawn on the render thread
  int current_ = 0;               // the picture the progress line names
  int drawing_ = 0;               // the picture the render thread draws
  AppendOutcome outcome_ = AppendOutcome::kWritten;
  std::string outputFailure_;   // an output that cannot be made
  std::string writeError_;      // why a write failed
  std::string convertFailure_;  // a frame that could not be converted
};

bool MotionShow::Append(int buffer, int64_t repeat) {
  // Made once a first frame is ready, so that a show that cannot start
  // leaves an existing file as it was.
  if (CancelSet(cancel_)) {
    outcome_ = AppendOutcome::kCancelled;
    return false;
  }
  if (!stream_.Started()) {
    if (auto failure = stream_.Start()) {
      outputFailure_ = *failure;
      return false;
    }
    pipeline_->StreamOpened(*stream_.Writer());
  }
  if (pipeline_->WaitConverted(buffer) == FramePipeline::Stage::kNoMemory) {
    convertFailure_ = "not enough memory to convert frames of " + std::to_string(spec_.frame.width) + " x " +
                      std::to_string(spec_.frame.height) + " pixels";
    return false;
  }
  const int pictures = static_cast<int>(spec_.pictures.size());
  outcome_ =
      stream_.AppendConverted(pipeline_->Converted(buffer), repeat,
                              {current_ + 1, pictures, stream_.FramesWritten(), timeline_.TotalFrames()});
  if (outcome_ == AppendOutcome::kWriteFailed) writeError_ = stream_.Writer()->WriteError();
  return outcome_ == AppendOutcome::kWritten;
}

void MotionShow::RenderSpans() {
  for (const Span& span : timeline_.Spans()) {
    const int last = std::max(span.from, span.Blends() ? span.to : span.from);
    if (!pictures_.TakeUpTo(last)) return;
    // Pictures before this span are done with.
    pictures_.Release(span.Blends() && span.from == kBackground ? span.to : span.from);
    drawing_ = last;
    if (!span.Blends()) {
      if (!pictures_.Moves(span.from)) {
        for (int64_t f = span.begin; f < span.end;) {
          const int64_t until = drawer_->SteadyUntil(f, span.end);
          if (!Emit(until - f, [&](std::vector<unsigned char>& out) { drawer_->DrawSteady(span, f, out); })) {
            return;
          }
          f = until;
        }
        continue;
      }
      for (int64_t f = span.begin; f < span.end; ++f) {
        if (!Emit(1, [&](std::vector<unsigned char>& out) { drawer_->DrawMoving(span, f, out); })) return;
      }
      continue;
    }
    drawer_->BeginBlend(span);
    for (int64_t f = span.begin; f < span.end; ++f) {
      if (!Emit(1, [&](std::vector<unsigned char>& out) { drawer_->DrawBlend(span, f, out); })) return;
    }
  }
  // Pictures without frames at the end are still read: a picture that
  // cannot be read fails the show however short it is.
  pictures_.TakeUpTo(static_cast<int>(spec_.pictures.size()) - 1);
}

ShowResult MotionShow::Run() {
  try {
    return RunFrames();
  } catch (const std::bad_alloc&) {
  } catch (const PictureMemoryError&) {  // the frames' own buffers
  } catch (const render::RenderError& error) {
    if (!SaysOutOfMemory(error)) throw;
  } catch (const std::system_error& error) {
    if (!ThreadsUnavailable(error)) throw;
  }
  pictures_.Stop();
  stream_.Close(false);
  return stream_.OutOfMemory({}, pictures_.Read());
}

ShowResult MotionShow::RunFrames() {
  CheckedPictureBytes(spec_.frame.width, spec_.frame.height);
  pipeline_ = std::make_unique<FramePipeline>(spec_.frame, Converters());
  drawer_.emplace(spec_, timeline_, changes_, lumas_, pictures_, renderer_, geometry_);
  if (HasText(spec_)) {
    try {
      text_.emplace(spec_, [this](const std::string& warning) { Warn(warning); });
    } catch (const CaptionError& error) {
      return Ended(ShowStatus::kRefused, error.what());
    }
    drawer_->SetText(&*text_);
  }
  pictures_.Start(static_cast<unsigned>(ShareThreads(UsableProcessors()).read));

  // The stream starts once one picture could be read; skipped ones before
  // it are empty.
  const int pictures = static_cast<int>(spec_.pictures.size());
  bool going = true;
  while (going && pictures_.Read() == 0 && pictures_.Taken() < pictures) {
    going = pictures_.TakeUpTo(pictures_.Taken());
  }
  pipeline_->TellWarnings([this](const std::string& warning) { observer_.OnWarning(warning); });
  if (going && pictures_.Read() == 0) return Ended(ShowStatus::kFailed, "no picture could be read");

  if (going) {
    // The one render thread first: the converting threads may be fewer.
    std::thread producer([this] { pipeline_->Produce([this] { RenderSpans(); }); });
    try {
      pipeline_->StartConverters();
    } catch (...) {
      pipeline_->StopConverters();
      producer.join();
      throw;
    }
    try {
      int shown = -1;
      FramePipeline::Handed next;
      while (pipeline_->Next(next)) {
        if (next.buffer < 0) {
          observer_.OnWarning(next.warning);
          continue;
        }
        // Once the show stops, frames still handed over are dropped: the
        // progress keeps the picture that was being written.
        if (going && next.picture != shown) {
          shown = next.picture;
          observer_.OnProgress({shown + 1, pictures, stream_.FramesWritten(), timeline_.TotalFrames()},
                               false);
        }
        if (going) current_ = next.picture;
        const bool appended = going && Append(next.buffer, next.repeat);
        pipeline_->Done(next.buffer, !appended);
        going = appended;
      }
    } catch (...) {
      // Nothing may leave while the threads run.
      pipeline_->StopConverters();
      producer.join();
      throw;
    }
    pipeline_->StopConverters();
    producer.join();
    pipeline_->Rethrow();
  }
  pictures_.Stop();

  // A video that failed is not kept: no file that looks complete.
  const std::string& failure = pictures_.Failure();
  const bool failed = !outputFailure_.empty() || !failure.empty() || !convertFailure_.empty() ||
                      outcome_ == AppendOutcome::kWriteFailed;
  if (stream_.Started() && !stream_.Close(!failed) && !failed) {
    return Ended(ShowStatus::kFailed, stream_.Writer()->WriteError() + stream_.FailureNote());
  }
  const std::string note = stream_.FailureNote();
  if (!outputFailure_.empty()) return Ended(ShowStatus::kFailed, outputFailure_);
  if (!failure.empty()) {
    if (pictures_.FailureIsMemory()) return stream_.OutOfMemory(failure, pictures_.Read());
    return Ended(ShowStatus::kFailed, failure + note);
  }
  if (!convertFailure_.empty()) {
    return Ended(ShowStatus::kFailed, convertFailure_ + " (" + stream_.FramesText() + " written)" + note);
  }
  if (outcome_ == AppendOutcome::kWriteFailed)
    return Ended(ShowStatus::kFailed, stream_.WriteFailure(writeError_));
  // A cancelled stream of whole frames is a result too.
  if (stream_.Started()) {
    if (auto failure = stream_.Commit()) return Ended(ShowStatus::kFailed, *failure);
  }
  const bool cancelled = CancelSet(cancel_) || outcome_ == AppendOutcome::kCancelled;
  // At a cancel, the picture being written.
  observer_.OnProgress(
      {cancelled ? current_ + 1 : pictures, pictures, stream_.FramesWritten(), timeline_.TotalFrames()},
      true);
  if (cancelled) return stream_.Cancelled(pictures_.Read());
  if (pictures_.Read() == 0) return Ended(ShowStatus::kFailed, "no picture could be read");
  return Ended(ShowStatus::kFinished, {});
}

}  // namespace

bool HasMotion(const ShowSpec& spec) {
  if (spec.motion.Any()) return true;
  for (const PictureEntry& entry : spec.pictures) {
    if (entry.motion.Any()) return true;
  }
  return false;
}

ShowResult RunMotionShow(const ShowSpec& spec, HANDLE cancel, ShowObserver& observer) {
  std::vector<PictureTiming> timings;
  for (const PictureEntry& entry : spec.pictures) {
    timings.push_back({entry.durationMicros.value_or(spec.defaultDurationMicros),
                       LineChangeMicros(entry.motion, spec.motion), entry.motion.fadeInMicros,
                       entry.motion.fadeOutMicros});
  }
  const ShowTransitions transitions{ShowChangeMicros(spec.motion).value_or(0),
                                    spec.motion.fadeInMicros.value_or(0),
                                    spec.motion.fadeOutMicros.value_or(0)};
  const auto timeline = Timeline::Plan(timings, transitions, spec.rate);
  if (!timeline) {
    ShowResult result;
    result.status = ShowStatus::kRefused;
    result.message = "the show is too long (at most " +
                     std::to_string(kMaxDurationMicros / kMicrosPerSecond) + " seconds)";
    return result;
  }
  std::vector<Change> changes = ResolveChanges(spec);
  // Luma maps are read before anything is written.
  std::vector<std::pair<std::string, GreyMap>> lumas;
  for (const Change& change : changes) {
    if (change.transition != Transition::kLuma) continue;
    bool known = false;
    for (const auto& luma : lumas) known = known || luma.first == change.lumaPath;
    if (known) continue;
    ShowResult refused;
    refused.status = ShowStatus::kRefused;
    if (change.lumaPath.empty()) {
      refused.message = "the transition luma needs a grey picture: give luma=FILE (or --luma FILE)";
      return refused;
    }
    try {
      lumas.emplace_back(change.lumaPath, ReadGreyMap(change.lumaPath));
    } catch (const PictureError& error) {
      refused.message = "luma map " + change.lumaPath + ": " + error.what();
      return refused;
    }
  }
  MotionShow show(spec, *timeline, std::move(changes), std::move(lumas), cancel, observer);
  return show.Run();
}

}  // namespace dravik::show
