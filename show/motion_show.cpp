#include "motion_show.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "caption/show_text.h"
#include "caption/text_painter.h"
#include "encode/encoder.h"
#include "error_text.h"
#include "motion.h"
#include "output.h"
#include "picture/grey_map.h"
#include "picture/load_picture.h"
#include "picture_queue.h"
#include "processors.h"
#include "render/render.h"
#include "render/threshold_map.h"
#include "show_writer.h"
#include "timeline.h"
#include "transition.h"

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

bool HasJpegName(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos) return false;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == "jpg" || extension == "jpeg" || extension == "jpe" || extension == "jfif";
}

// The picture at half its size, each pixel the mean of a 2 x 2 block (an
// odd last row or column left out).
Picture Halved(const Picture& picture) {
  Picture half = AllocatePicture(picture.width / 2, picture.height / 2);
  const size_t in = static_cast<size_t>(picture.width) * 3;
  const size_t out = static_cast<size_t>(half.width) * 3;
  for (int y = 0; y < half.height; ++y) {
    const unsigned char* a = picture.bgr.data() + 2 * y * in;
    const unsigned char* b = a + in;
    unsigned char* o = half.bgr.data() + y * out;
    for (size_t x = 0; x < out; ++x) {
      const size_t i = x / 3 * 6 + x % 3;
      o[x] = static_cast<unsigned char>((a[i] + a[i + 3] + b[i] + b[i + 3] + 2) / 4);
    }
  }
  return half;
}

// The rendering's words for memory it could not have.
bool SaysOutOfMemory(const render::RenderError& error) {
  return std::string(error.what()).rfind("Not enough memory", 0) == 0;
}

bool ThreadsUnavailable(const std::system_error& error) {
  return error.code() == std::errc::resource_unavailable_try_again;
}

// How a layer of a transition is moved on the frame: scaled about the
// frame's centre, then shifted by whole frame pixels.
struct Placement {
  int dx = 0;
  int dy = 0;
  double zoom = 1;
};

// Step k of n of a span's change at frame; between frames (a second
// field's time) in half steps.
std::pair<int, int> StepAt(const Span& span, double frame) {
  const double at = frame - static_cast<double>(span.origin);
  const int n = static_cast<int>(span.steps);
  const double whole = std::floor(at);
  if (at == whole || n > std::numeric_limits<int>::max() / 2) return {static_cast<int>(whole), n};
  return {2 * static_cast<int>(whole) + 1, 2 * n};
}

render::MaskShape ShapeOf(Transition transition) {
  return static_cast<render::MaskShape>(static_cast<int>(transition) -
                                        static_cast<int>(Transition::kWipeLeft));
}

// A picture as the frames use it: its pixels ready to render and its path
// in those pixels.
struct Loaded {
  render::PreparedPicture prepared;
  MotionPath path;  // windows in the prepared picture's pixels, its place in the upright size's
  Size upright{0, 0};
};

// What a worker thread leaves for the frame loop; the queue's hand-over
// orders the worker's writes before the loop's reads.
struct Slot {
  std::optional<Loaded> loaded;
};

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
        displayAspect_(render::DisplayShape(geometry_)),
        slots_(spec.pictures.size()),
        renderer_(RenderThreads(spec)) {}

  // Ends as OutOfMemory when memory or threads cannot be had.
  ShowResult Run();

 private:
  ShowResult RunFrames();
  // Runs on the queue's threads.
  void Load(size_t index, const std::function<void(uint64_t)>& makeRoom);
  MotionPath PathFor(size_t index, int width, int height) const;
  // The smallest size of the upright picture that shows all its detail.
  Size Needed(size_t index, Size upright) const;
  // Takes pictures from the queue up to index; false when one cannot be read
  // and the show does not go on without it.
  bool TakeUpTo(int index);
  // Draws picture (or the background) as it is at frame into canvas.
  // frame may be between frames: a second field's time.
  void Draw(int picture, double frame, std::vector<unsigned char>& canvas, const Placement& placement = {});
  // Sets what lies outside the picture's place to the background.
  void KeepPlace(const Loaded& loaded, std::vector<unsigned char>& canvas, const Placement& placement) const;
  // The map of a masked change, made once for it.
  const render::ThresholdMap& MapFor(const Change& change);
  // One frame of a change that is not a crossfade, at step k of n.
  void DrawChange(const Span& span, const Change& change, double frame, bool movesA, bool movesB,
                  std::vector<unsigned char>& out);
  // The subtitles of frame over canvas; the first frame after it whose
  // subtitles may differ, at most end.
  void DrawSubtitles(int64_t frame, std::vector<unsigned char>& canvas);
  int64_t SteadyUntil(int64_t frame, int64_t end) const;
  bool Moves(int picture) const;
  // A moving frame into out by draw(time, canvas): whole at the frame's
  // time, or for an interlaced stream each field at its own.
  void DrawFields(int64_t frame, std::vector<unsigned char>& out,
                  const std::function<void(double, std::vector<unsigned char>&)>& draw);

  // The render thread: every span's frames, handed over one by one.
  void Produce();
  void RenderSpans();
  // Draws a frame into a free buffer with draw and hands it over to be
  // converted, then written repeat times; false when the show stops.
  bool Emit(int64_t repeat, const std::function<void(std::vector<unsigned char>&)>& draw);
  // A converting thread: frames drawn, in the order drawn, into their
  // converted frames, once the stream is open.
  void ConvertFrames();
  // Starts the converting threads, as many of Converters() as can be had,
  // at least one (else throws).
  void StartConverters();
  // Asks for no more frames and waits for the converting threads to end.
  void StopConverters();
  // One converting thread for every two rendering threads, at least one:
  // they keep up with the rendering (more only take memory), and each holds
  // a frame in flight and working memory of its own.
  int Converters() const { return std::max(1, (renderer_.threads() + 1) / 2); }
  // For the writing thread (that runs the show): a warning, in order.
  void Warn(std::string text);

  // Makes the output and opens the stream; false (outputFailure_ set) when it
  // cannot.
  bool Start();
  // Writes a frame handed over, once converted, repeat times; false when
  // the show ends here.
  bool Append(int buffer, int64_t repeat);
  ShowResult Ended(ShowStatus status, std::string message) const;
  int64_t FramesWritten() const { return writer_ ? writer_->FramesWritten() : 0; }
  std::string FramesText() const;
  std::string OutputName() const { return output_ ? output_->Name() : ::dravik::show::OutputName(spec_); }
  // What became of the output, for a failure's message.
  std::string FailureNote() const {
    if (output_) return output_->FailureNote();
    return encoder_ ? encoder_->FailureNote() : std::string();
  }

  const ShowSpec& spec_;
  const Timeline& timeline_;
  const std::vector<Change> changes_;  // by the picture changed into
  const std::vector<std::pair<std::string, GreyMap>> lumas_;
  HANDLE cancel_;
  ShowObserver& observer_;
  const render::FrameGeometry geometry_;
  const double displayAspect_;
  std::vector<Slot> slots_;
  render::Renderer renderer_;

  std::optional<Output> output_;
  std::unique_ptr<Encoder> encoder_;
  std::unique_ptr<ShowWriter> writer_;
  std::unique_ptr<PictureQueue> queue_;
  std::vector<std::optional<Loaded>> held_;  // by picture; only those in use
  int taken_ = 0;
  int picturesRead_ = 0;
  std::array<int, 3> turns_{};  // pictures taken of each kind of turns
  int current_ = 0;             // the picture the progress line names
  int drawing_ = 0;             // the picture the render thread draws
  AppendOutcome outcome_ = AppendOutcome::kWritten;
  std::string failure_;           // a picture that stops the show (render thread)
  bool failureIsMemory_ = false;  // for want of memory
  std::string outputFailure_;     // an output that cannot be made
  std::string writeError_;        // why a write failed
  std::string convertFailure_;    // a frame that could not be converted
  std::vector<unsigned char> layerA_;
  std::vector<unsigned char> layerB_;
  std::vector<unsigned char> colour_;  // a dip's colour
  std::vector<unsigned char> field_;   // an interlaced frame's second field
  // The maps of the latest changes, the latest first: a show that changes
  // the same way every time makes its map once.
  static constexpr size_t kKeptMaps = 3;
  std::vector<std::pair<Change, render::ThresholdMap>> maps_;
  std::optional<ShowText> text_;  // captions and subtitles, drawn on the render thread

  // Between the render thread, the converting threads and the writing one:
  // frames drawn ahead into a few buffers and converted there, so that
  // drawing, converting and writing overlap. Each buffer is free, or drawn
  // and waiting for its conversion, or converted and waiting to be written.
  struct Handed {
    int buffer = -1;  // -1: a warning alone
    int64_t repeat = 0;
    int picture = 0;
    std::string warning;
  };
  enum class Stage {
    kDrawn,
    kConverted,
    kNoMemory  // the conversion's memory could not be had
  };
  std::vector<FittedPicture> buffers_;
  std::vector<std::vector<unsigned char>> converted_;  // by buffer
  std::vector<Stage> stages_;                          // by buffer
  std::vector<std::thread> converters_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Handed> handed_;
  std::deque<int> toConvert_;  // buffers drawn, oldest first
  std::vector<int> free_;
  bool produced_ = false;    // the render thread is done
  bool stopping_ = false;    // the writing thread wants no more frames
  bool streamOpen_ = false;  // conversions may start
  std::exception_ptr thrown_;
};

MotionPath MotionShow::PathFor(size_t index, int width, int height) const {
  const Visible visible = timeline_.VisibleFrames(index);
  const double seconds = static_cast<double>(std::max<int64_t>(0, visible.last - visible.first + 1)) *
                         static_cast<double>(spec_.rate.den) / static_cast<double>(spec_.rate.num);
  const MotionSpec motion = spec_.pictures[index].motion.SpecOver(spec_.motion);
  // Pictures load out of order: a zoom's turn is given when it is taken.
  MotionPath path = PlanMotion(motion, width, height, displayAspect_, 0, seconds);
  if (motion.preset == Preset::kNone && !motion.start && !motion.end) {
    // A picture that does not move is placed as the fit says.
    const Size frame = spec_.frame;
    const bool fits = width <= frame.width && height <= frame.height;
    if (spec_.fit == FitMode::kStretch) {
      path.start = {0, 0, static_cast<double>(width), static_cast<double>(height)};
    } else if (spec_.fit == FitMode::kCenter && fits) {
      path.start = {(width - frame.width) / 2.0, (height - frame.height) / 2.0,
                    static_cast<double>(frame.width), static_cast<double>(frame.height)};
    }
    path.end = path.start;
  }
  return path;
}

Size MotionShow::Needed(size_t index, Size upright) const {
  // Enough pixels for the smallest window to fill the frame.
  const MotionPath path = PathFor(index, upright.width, upright.height);
  const Window& smallest = path.start.width < path.end.width ? path.start : path.end;
  const double scale = std::max(spec_.frame.width / smallest.width, spec_.frame.height / smallest.height);
  if (scale >= 1) return upright;
  return Size{std::max(1, static_cast<int>(std::ceil(upright.width * scale))),
              std::max(1, static_cast<int>(std::ceil(upright.height * scale)))};
}

void MotionShow::Load(size_t index, const std::function<void(uint64_t)>& makeRoom) {
  if (spec_.pictures[index].caption.titleCard) {
    // The card fills the frame however its pixels are shaped.
    Picture card = TitleCardPicture(spec_, index);
    MotionPath path;
    path.start = path.end = {0, 0, static_cast<double>(card.width), static_cast<double>(card.height)};
    const int width = card.width;
    const int height = card.height;
    slots_[index].loaded = Loaded{render::Prepare(std::move(card.bgr), width, height), path, {width, height}};
    return;
  }
  Size upright{0, 0};
  LoadRequest request;
  request.background = spec_.background;
  request.makeRoom = makeRoom;
  request.cancelled = [this] { return CancelSet(cancel_); };
  // Only JPEGs are reduced by their decoder: other formats are halved below,
  // the same way in both builds (the Windows reader would scale them its own
  // way). The name decides what is only a saving.
  const bool jpeg = HasJpegName(spec_.pictures[index].path);
  request.wanted = [&](Size size) {
    upright = size;
    return jpeg ? Needed(index, size) : size;
  };
  Picture picture = LoadEntryPicture(spec_.pictures[index], request);
  if (upright.width == 0) upright = {picture.width, picture.height};
  // Far more pixels than the frames need only take memory: halve them, as
  // the rendering would.
  const Size needed = Needed(index, upright);
  const double decoded = static_cast<double>(picture.width) / upright.width;
  while (picture.width >= 2 * needed.width * decoded && picture.height >= 2 * needed.height * decoded) {
    picture = Halved(picture);
  }
  if (auto refusal = WindowRefusal(spec_.pictures[index].motion.SpecOver(spec_.motion), upright.width,
                                   upright.height, displayAspect_)) {
    throw PictureError(*refusal);
  }
  MotionPath path = PathFor(index, upright.width, upright.height);
  // The decoder may have reduced the picture, and so may the halving:
  // windows follow.
  const double sx = static_cast<double>(picture.width) / upright.width;
  const double sy = static_cast<double>(picture.height) / upright.height;
  // The place stays in the upright size: a reduced decode's rounded size
  // would move its edges by a part of a row.
  for (Window* w : {&path.start, &path.end}) *w = {w->x * sx, w->y * sy, w->width * sx, w->height * sy};
  const int width = picture.width;
  const int height = picture.height;
  try {
    slots_[index].loaded = Loaded{render::Prepare(std::move(picture.bgr), width, height), path, upright};
  } catch (const render::RenderError& error) {
    if (SaysOutOfMemory(error)) {
      throw PictureMemoryError("not enough memory to prepare " + std::to_string(width) + " x " +
                               std::to_string(height) + " pixels for motion");
    }
    throw PictureError(error.what());
  }
}

bool MotionShow::TakeUpTo(int index) {
  while (taken_ <= index) {
    const int i = taken_++;
    try {
      queue_->Take();
      held_[i] = std::move(slots_[i].loaded);
      slots_[i].loaded.reset();
      if (held_[i]) {
        MotionPath& path = held_[i]->path;
        path = path.OnTurn(turns_[static_cast<size_t>(path.turns)]++);
      }
      ++picturesRead_;
    } catch (const PictureError& error) {
      if (CancelSet(cancel_)) return false;  // the read was cut short
      const std::string& path = spec_.pictures[i].path;
      if (!spec_.keepGoing) {
        failure_ = path + ": " + error.what();
        failureIsMemory_ = dynamic_cast<const PictureMemoryError*>(&error) != nullptr;
        return false;
      }
      // Its frames show the background, so the others keep their times.
      Warn("skipped " + path + ": " + error.what());
      held_[i] = Loaded{};
    }
  }
  return true;
}

bool MotionShow::Moves(int picture) const {
  return picture != kBackground && held_[picture] && !held_[picture]->prepared.empty() &&
         held_[picture]->path.Moves();
}

void MotionShow::Draw(int picture, double frame, std::vector<unsigned char>& canvas,
                      const Placement& placement) {
  const render::Canvas target{canvas.data(), geometry_.width, geometry_.height};
  if (picture == kBackground) {
    render::Fill(target, spec_.background);
    return;
  }
  const Loaded& loaded = *held_[picture];
  if (loaded.prepared.empty()) {
    render::Fill(target, spec_.background);
    return;
  }
  Window window = loaded.path.At(timeline_.Progress(picture, frame));
  if (placement.zoom != 1) {
    const double width = window.width / placement.zoom;
    const double height = window.height / placement.zoom;
    window = {window.x + (window.width - width) / 2, window.y + (window.height - height) / 2, width, height};
  }
  window.x -= placement.dx * window.width / geometry_.width;
  window.y -= placement.dy * window.height / geometry_.height;
  // A window the rendering refuses (far outside the picture) shows nothing of it.
  if (!renderer_.RenderWindow(loaded.prepared, window, geometry_, spec_.background, target)) {
    render::Fill(target, spec_.background);
    return;
  }
  if (loaded.path.place) KeepPlace(loaded, canvas, placement);
  // The caption moves with its picture when a transition moves it.
  if (text_) text_->DrawCaption(static_cast<size_t>(picture), canvas.data(), placement.dx, placement.dy);
}

void MotionShow::DrawSubtitles(int64_t frame, std::vector<unsigned char>& canvas) {
  if (text_) text_->DrawSubtitles(frame, canvas.data());
}

int64_t MotionShow::SteadyUntil(int64_t frame, int64_t end) const {
  return text_ && text_->HasSubtitles() ? text_->SubtitlesSteadyUntil(frame, end) : end;
}

void MotionShow::KeepPlace(const Loaded& loaded, std::vector<unsigned char>& canvas,
                           const Placement& placement) const {
  // Frame pixels wholly outside the picture as it stands in its place.
  const Window& place = *loaded.path.place;
  const int width = geometry_.width;
  const int height = geometry_.height;
  const double sx = width / place.width;
  const double sy = height / place.height;
  auto clamped = [](double v, int most) {
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(most)));
  };
  // An edge on a row's boundary, give or take the arithmetic's last bits,
  // is on it.
  constexpr double kSlack = 1e-6;
  // The place as the placement moves it on the frame.
  auto across = [&](double v) { return (v - width / 2.0) * placement.zoom + width / 2.0 + placement.dx; };
  auto down = [&](double v) { return (v - height / 2.0) * placement.zoom + height / 2.0 + placement.dy; };
  const int left = clamped(std::floor(across(-place.x * sx) + kSlack), width);
  const int right = clamped(std::ceil(across((loaded.upright.width - place.x) * sx) - kSlack), width);
  const int top = clamped(std::floor(down(-place.y * sy) + kSlack), height);
  const int bottom = clamped(std::ceil(down((loaded.upright.height - place.y) * sy) - kSlack), height);
  const unsigned char bgr[3] = {static_cast<unsigned char>(spec_.background >> 16),
                                static_cast<unsigned char>(spec_.background >> 8),
                                static_cast<unsigned char>(spec_.background)};
  auto fill = [&](int row, int from, int to) {
    unsigned char* p = canvas.data() + (static_cast<size_t>(height - 1 - row) * width + from) * 3;
    for (int x = from; x < to; ++x, p += 3) std::copy(bgr, bgr + 3, p);
  };
  for (int y = 0; y < height; ++y) {
    if (y < top || y >= bottom) {
      fill(y, 0, width);
    } else {
      fill(y, 0, left);
      fill(y, std::max(left, right), width);
    }
  }
}

bool MotionShow::Start() {
  try {
    if (Encodes(spec_)) {
      encoder_ = std::make_unique<Encoder>(spec_, timeline_.TotalFrames(),
                                           EncoderThreads(spec_, renderer_.threads() + Converters()));
      writer_ = std::make_unique<ShowWriter>(spec_, *encoder_);
    } else {
      output_.emplace(spec_.outputHandle ? Output::Adopt(spec_.outputHandle) : Output::Open(spec_.output));
      writer_ = std::make_unique<ShowWriter>(spec_, *output_);
    }
  } catch (const OutputError& error) {
    outputFailure_ = error.what();
    return false;
  } catch (const EncoderError& error) {
    outputFailure_ = error.what();
    return false;
  }
  if (writer_->Open()) return true;
  const std::string reason = writer_->OutOfMemory()
                                 ? "not enough memory for frames of " + std::to_string(spec_.frame.width) +
                                       " x " + std::to_string(spec_.frame.height) +
                                       " pixels (0 whole frames written)"
                                 : LastErrorText();
  writer_.reset();
  outputFailure_ = "cannot start the stream on " + OutputName() + ": " + reason + FailureNote();
  return false;
}

bool MotionShow::Append(int buffer, int64_t repeat) {
  // Made once a first frame is ready, so that a show that cannot start
  // leaves an existing file as it was.
  if (CancelSet(cancel_)) {
    outcome_ = AppendOutcome::kCancelled;
    return false;
  }
  if (!writer_) {
    if (!Start()) return false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      streamOpen_ = true;
    }
    changed_.notify_all();
  }
  Stage stage;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return stages_[buffer] != Stage::kDrawn; });
    stage = stages_[buffer];
  }
  if (stage == Stage::kNoMemory) {
    convertFailure_ = "not enough memory to convert frames of " + std::to_string(spec_.frame.width) + " x " +
                      std::to_string(spec_.frame.height) + " pixels";
    return false;
  }
  const int pictures = static_cast<int>(spec_.pictures.size());
  ShowProgress state{current_ + 1, pictures, writer_->FramesWritten(), timeline_.TotalFrames()};
  const int64_t before = state.framesWritten;
  outcome_ = writer_->AppendConverted(converted_[buffer], repeat, cancel_, [&](int64_t written) {
    state.framesWritten = before + written;
    observer_.OnProgress(state, false);
  });
  if (outcome_ == AppendOutcome::kWriteFailed) writeError_ = writer_->WriteError();
  return outcome_ == AppendOutcome::kWritten;
}

ShowResult MotionShow::Ended(ShowStatus status, std::string message) const {
  return ShowEnded(status, std::move(message), writer_.get(), picturesRead_);
}

void MotionShow::Warn(std::string text) {
  Handed warning;
  warning.warning = std::move(text);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    handed_.push_back(std::move(warning));
  }
  changed_.notify_all();
}

bool MotionShow::Emit(int64_t repeat, const std::function<void(std::vector<unsigned char>&)>& draw) {
  int buffer;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return stopping_ || !free_.empty(); });
    if (stopping_) return false;
    buffer = free_.back();
    free_.pop_back();
  }
  draw(buffers_[buffer].read.bgr);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stages_[buffer] = Stage::kDrawn;
    toConvert_.push_back(buffer);
    handed_.push_back({buffer, repeat, drawing_, {}});
  }
  changed_.notify_all();
  return true;
}

void MotionShow::ConvertFrames() {
  for (;;) {
    int buffer;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || (streamOpen_ && !toConvert_.empty()); });
      if (stopping_) return;
      buffer = toConvert_.front();
      toConvert_.pop_front();
    }
    const bool converted = writer_->Convert(buffers_[buffer], converted_[buffer]);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stages_[buffer] = converted ? Stage::kConverted : Stage::kNoMemory;
    }
    changed_.notify_all();
  }
}

void MotionShow::StartConverters() {
  for (int i = 0; i < Converters(); ++i) {
    try {
      converters_.emplace_back([this] { ConvertFrames(); });
    } catch (const std::system_error&) {
      if (converters_.empty()) throw;
      break;  // fewer threads, the same frames
    }
  }
}

void MotionShow::StopConverters() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& converter : converters_) converter.join();
  converters_.clear();
}

bool SameMap(const Change& a, const Change& b) {
  return a.transition == b.transition && a.softness == b.softness && a.bands == b.bands &&
         a.lumaPath == b.lumaPath && a.invert == b.invert &&
         (a.transition != Transition::kDissolve || a.seed == b.seed);
}

const render::ThresholdMap& MotionShow::MapFor(const Change& change) {
  for (size_t i = 0; i < maps_.size(); ++i) {
    if (SameMap(maps_[i].first, change)) {
      // The most recent first.
      std::rotate(maps_.begin(), maps_.begin() + static_cast<ptrdiff_t>(i),
                  maps_.begin() + static_cast<ptrdiff_t>(i) + 1);
      return maps_.front().second;
    }
  }
  if (maps_.size() >= kKeptMaps) maps_.pop_back();
  render::ThresholdMap map;
  if (change.transition == Transition::kLuma) {
    for (const auto& luma : lumas_) {
      if (luma.first == change.lumaPath) {
        map = render::LumaMap(luma.second.values, luma.second.width, luma.second.height, change.invert,
                              geometry_, change.softness);
      }
    }
  } else {
    map = render::ShapeMap(ShapeOf(change.transition), geometry_, change.softness, change.seed, change.bands);
  }
  maps_.emplace(maps_.begin(), change, std::move(map));
  return maps_.front().second;
}

void MotionShow::DrawChange(const Span& span, const Change& change, double frame, bool movesA, bool movesB,
                            std::vector<unsigned char>& out) {
  const auto [k, n] = StepAt(span, frame);
  const int width = geometry_.width;
  const int height = geometry_.height;
  const render::Canvas target{out.data(), width, height};
  const render::PictureView a{layerA_.data(), width, height};
  const render::PictureView b{layerB_.data(), width, height};
  const Transition t = change.transition;
  if (IsMasked(t)) {
    if (movesA) Draw(span.from, frame, layerA_);
    if (movesB) Draw(span.to, frame, layerB_);
    renderer_.MaskedBlend(a, b, MapFor(change), k, n, target);
    return;
  }
  if (t == Transition::kDip) {
    if (movesA) Draw(span.from, frame, layerA_);
    if (movesB) Draw(span.to, frame, layerB_);
    const render::PictureView colour{colour_.data(), width, height};
    if (2 * k <= n) {
      renderer_.Blend(a, colour, 2 * k, n, target);
    } else {
      renderer_.Blend(colour, b, 2 * k - n, n, target);
    }
    return;
  }
  if (t == Transition::kZoom) {
    // The current picture grows to twice its size as the next comes in.
    const double u = static_cast<double>(k) / n;
    Placement grown;
    grown.zoom = 1 + u;
    Draw(span.from, frame, layerA_, grown);
    if (movesB) Draw(span.to, frame, layerB_);
    const double eased = u * u * (3 - 2 * u);
    renderer_.Blend(a, b, static_cast<int>(std::lround(eased * 4096)), 4096, target);
    return;
  }
  // Slides and pushes: the next picture's frame moves in by whole pixels.
  const bool across = t == Transition::kSlideLeft || t == Transition::kSlideRight ||
                      t == Transition::kPushLeft || t == Transition::kPushRight;
  const int length = across ? width : height;
  const int rest = static_cast<int>((int64_t{length} * (n - k) + n / 2) / n);  // of the next still outside
  const bool forward = t == Transition::kSlideLeft || t == Transition::kSlideUp ||
                       t == Transition::kPushLeft ||
                       t == Transition::kPushUp;  // the next comes in from the right or the bottom
  const bool push = t >= Transition::kPushLeft && t <= Transition::kPushDown;
  auto at = [&](int offset) {
    Placement p;
    (across ? p.dx : p.dy) = offset;
    return p;
  };
  if (forward) {
    Draw(span.to, frame, layerB_, at(rest));
    if (movesA) Draw(span.from, frame, layerA_, at(push ? rest - length : 0));
    render::Join(a, b, rest, across, target);
  } else {
    Draw(span.to, frame, layerB_, at(-rest));
    if (movesA) Draw(span.from, frame, layerA_, at(push ? length - rest : 0));
    render::Join(b, a, length - rest, across, target);
  }
}

void MotionShow::DrawFields(int64_t frame, std::vector<unsigned char>& out,
                            const std::function<void(double, std::vector<unsigned char>&)>& draw) {
  draw(static_cast<double>(frame), out);
  if (spec_.scan == Scan::kProgressive) return;
  // The second field half a frame later: the bottom field (odd rows from
  // the top) after a top field first, the top field after a bottom one.
  // Rows are stored bottom first.
  draw(static_cast<double>(frame) + 0.5, field_);
  const size_t row = static_cast<size_t>(geometry_.width) * 3;
  const int height = geometry_.height;
  for (int r = spec_.scan == Scan::kTopFieldFirst ? 1 : 0; r < height; r += 2) {
    const auto at = static_cast<ptrdiff_t>(row * static_cast<size_t>(height - 1 - r));
    std::copy_n(field_.begin() + at, row, out.begin() + at);
  }
}

void MotionShow::RenderSpans() {
  for (const Span& span : timeline_.Spans()) {
    const int last = std::max(span.from, span.Blends() ? span.to : span.from);
    if (!TakeUpTo(last)) return;
    // Pictures before this span are done with.
    const int first = span.Blends() && span.from == kBackground ? span.to : span.from;
    for (int i = 0; i < first; ++i) held_[i].reset();
    drawing_ = last;
    if (!span.Blends()) {
      const int p = span.from;
      if (!Moves(p)) {
        for (int64_t f = span.begin; f < span.end;) {
          const int64_t until = SteadyUntil(f, span.end);
          if (!Emit(until - f, [&](std::vector<unsigned char>& out) {
                Draw(p, span.begin, out);
                DrawSubtitles(f, out);
              })) {
            return;
          }
          f = until;
        }
        continue;
      }
      for (int64_t f = span.begin; f < span.end; ++f) {
        if (!Emit(1, [&](std::vector<unsigned char>& out) {
              DrawFields(f, out, [&](double at, std::vector<unsigned char>& canvas) { Draw(p, at, canvas); });
              DrawSubtitles(f, out);
            })) {
          return;
        }
      }
      continue;
    }
    // A layer that does not move is drawn once for the whole span.
    const bool change = span.from != kBackground && span.to != kBackground;
    const Change* how = change ? &changes_[static_cast<size_t>(span.to)] : nullptr;
    const Transition transition = how ? how->transition : Transition::kFade;
    // Slides, pushes and zooms move their layers on every frame.
    const bool placed = transition >= Transition::kSlideLeft && transition <= Transition::kZoom;
    const bool slides = transition >= Transition::kSlideLeft && transition <= Transition::kSlideDown;
    const bool movesA = (placed && !slides) || Moves(span.from);
    const bool movesB = (placed && transition != Transition::kZoom) || Moves(span.to);
    if (!movesA) Draw(span.from, span.begin, layerA_);
    if (!movesB) Draw(span.to, span.begin, layerB_);
    if (how && IsMasked(transition)) MapFor(*how);
    if (transition == Transition::kDip) {
      render::Fill({colour_.data(), geometry_.width, geometry_.height}, how->dipColour);
    }
    const render::PictureView a{layerA_.data(), geometry_.width, geometry_.height};
    const render::PictureView b{layerB_.data(), geometry_.width, geometry_.height};
    for (int64_t f = span.begin; f < span.end; ++f) {
      const bool emitted = Emit(1, [&](std::vector<unsigned char>& out) {
        DrawFields(f, out, [&](double at, std::vector<unsigned char>& canvas) {
          if (transition != Transition::kFade) {
            DrawChange(span, *how, at, movesA, movesB, canvas);
          } else {
            if (movesA) Draw(span.from, at, layerA_);
            if (movesB) Draw(span.to, at, layerB_);
            const auto [k, n] = StepAt(span, at);
            renderer_.Blend(a, b, k, n, {canvas.data(), geometry_.width, geometry_.height});
          }
        });
        DrawSubtitles(f, out);
      });
      if (!emitted) return;
    }
  }
  // Pictures without frames at the end are still read: a picture that
  // cannot be read fails the show however short it is.
  TakeUpTo(static_cast<int>(spec_.pictures.size()) - 1);
}

void MotionShow::Produce() {
  try {
    RenderSpans();
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    thrown_ = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    produced_ = true;
  }
  changed_.notify_all();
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
  queue_.reset();
  if (writer_) writer_->Close(false);
  return OutOfMemory(spec_, {}, writer_.get(), picturesRead_, FailureNote());
}

ShowResult MotionShow::RunFrames() {
  const size_t frameBytes = CheckedPictureBytes(spec_.frame.width, spec_.frame.height);
  const size_t convertedBytes = ConvertedFrameBytes(spec_.frame);
  // One frame being drawn, one being written and one for each converting
  // thread: a fixed number in flight.
  const int buffers = Converters() + 2;
  buffers_.resize(buffers);
  converted_.resize(buffers);
  stages_.resize(buffers, Stage::kConverted);
  for (int i = 0; i < buffers; ++i) {
    buffers_[i].read = AllocatePicture(spec_.frame.width, spec_.frame.height);
    buffers_[i].size = spec_.frame;
    converted_[i].resize(convertedBytes);
    free_.push_back(i);
  }
  layerA_.resize(frameBytes);
  layerB_.resize(frameBytes);
  colour_.resize(frameBytes);
  if (spec_.scan != Scan::kProgressive) field_.resize(frameBytes);
  if (HasText(spec_)) {
    try {
      text_.emplace(spec_, [this](const std::string& warning) { Warn(warning); });
    } catch (const CaptionError& error) {
      return Ended(ShowStatus::kRefused, error.what());
    }
  }
  held_.resize(spec_.pictures.size());
  queue_ = std::make_unique<PictureQueue>(
      spec_.pictures.size(),
      [this](size_t index, const std::function<void(uint64_t)>& makeRoom) {
        Load(index, makeRoom);
        return FittedPicture{};
      },
      static_cast<unsigned>(ShareThreads(UsableProcessors()).read));

  // The stream starts once one picture could be read; skipped ones before
  // it are empty.
  const int pictures = static_cast<int>(spec_.pictures.size());
  bool going = true;
  while (going && picturesRead_ == 0 && taken_ < pictures) going = TakeUpTo(taken_);
  for (Handed& warning : handed_) observer_.OnWarning(warning.warning);
  handed_.clear();
  if (going && picturesRead_ == 0) return Ended(ShowStatus::kFailed, "no picture could be read");

  if (going) {
    // The one render thread first: the converting threads may be fewer.
    std::thread producer([this] { Produce(); });
    try {
      StartConverters();
    } catch (...) {
      StopConverters();
      producer.join();
      throw;
    }
    try {
      int shown = -1;
      for (;;) {
        Handed next;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          changed_.wait(lock, [&] { return produced_ || !handed_.empty(); });
          if (handed_.empty()) break;
          next = std::move(handed_.front());
          handed_.pop_front();
        }
        if (next.buffer < 0) {
          observer_.OnWarning(next.warning);
          continue;
        }
        // Once the show stops, frames still handed over are dropped: the
        // progress keeps the picture that was being written.
        if (going && next.picture != shown) {
          shown = next.picture;
          observer_.OnProgress({shown + 1, pictures, FramesWritten(), timeline_.TotalFrames()}, false);
        }
        if (going) current_ = next.picture;
        const bool appended = going && Append(next.buffer, next.repeat);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          free_.push_back(next.buffer);
          if (!appended) stopping_ = true;
        }
        changed_.notify_all();
        going = appended;
      }
    } catch (...) {
      // Nothing may leave while the threads run.
      StopConverters();
      producer.join();
      throw;
    }
    StopConverters();
    producer.join();
    if (thrown_) std::rethrow_exception(thrown_);
  }
  queue_.reset();

  // A video that failed is not kept: no file that looks complete.
  const bool failed = !outputFailure_.empty() || !failure_.empty() || !convertFailure_.empty() ||
                      outcome_ == AppendOutcome::kWriteFailed;
  if (writer_ && !writer_->Close(!failed) && !failed) {
    return Ended(ShowStatus::kFailed, writer_->WriteError() + FailureNote());
  }
  const std::string note = FailureNote();
  if (!outputFailure_.empty()) return Ended(ShowStatus::kFailed, outputFailure_);
  if (!failure_.empty()) {
    if (failureIsMemory_) return OutOfMemory(spec_, failure_, writer_.get(), picturesRead_, note);
    return Ended(ShowStatus::kFailed, failure_ + note);
  }
  if (!convertFailure_.empty()) {
    return Ended(ShowStatus::kFailed, convertFailure_ + " (" + FramesText() + " written)" + note);
  }
  if (outcome_ == AppendOutcome::kWriteFailed) {
    if (encoder_) return Ended(ShowStatus::kFailed, writeError_ + " (" + FramesText() + " encoded)" + note);
    return Ended(ShowStatus::kFailed, "cannot write to " + OutputName() + ": " + writeError_ + " (" +
                                          FramesText() + " written)" + note);
  }
  // A cancelled stream of whole frames is a result too.
  if (writer_ && output_) {
    if (auto failure = output_->Commit()) return Ended(ShowStatus::kFailed, *failure);
  }
  const bool cancelled = CancelSet(cancel_) || outcome_ == AppendOutcome::kCancelled;
  // At a cancel, the picture being written.
  observer_.OnProgress(
      {cancelled ? current_ + 1 : pictures, pictures, FramesWritten(), timeline_.TotalFrames()}, true);
  if (cancelled) {
    if (!writer_) return Ended(ShowStatus::kCancelled, "cancelled before the stream started");
    return Ended(ShowStatus::kCancelled, "cancelled: " + FramesText() + " written to " + OutputName());
  }
  if (picturesRead_ == 0) return Ended(ShowStatus::kFailed, "no picture could be read");
  return Ended(ShowStatus::kFinished, {});
}

std::string MotionShow::FramesText() const {
  return writer_ ? writer_->FramesText() : std::string("0 whole frames");
}

}  // namespace

bool HasMotion(const ShowSpec& spec) {
  if (spec.motion.Any()) return true;
  for (const PictureEntry& entry : spec.pictures) {
    if (entry.motion.Any()) return true;
  }
  return false;
}

std::vector<Change> ResolveChanges(const ShowSpec& spec) {
  const MotionSettings& show = spec.motion;
  std::vector<Change> changes(spec.pictures.size());
  std::optional<Transition> lastRandom;
  for (size_t i = 1; i < spec.pictures.size(); ++i) {
    const MotionSettings& line = spec.pictures[i].motion;
    Change& change = changes[i];
    Transition t = Transition::kFade;
    if (line.transition) {
      t = *line.transition;
    } else if (!line.crossfadeMicros && show.transition) {
      t = *show.transition;
    }
    if (t == Transition::kRandom) {
      t = RandomTransition(spec.seed, static_cast<int>(i), lastRandom);
      lastRandom = t;
    }
    change.transition = t;
    change.softness = line.softness.value_or(show.softness.value_or(kDefaultSoftness));
    change.bands = line.bands.value_or(show.bands.value_or(kDefaultBands));
    change.lumaPath = line.lumaPath.value_or(show.lumaPath.value_or(std::string()));
    change.invert = line.invert.value_or(show.invert.value_or(false));
    change.dipColour = line.dipColour.value_or(show.dipColour.value_or(spec.background));
    change.seed = static_cast<uint32_t>(spec.seed * 2654435761u + static_cast<uint32_t>(i));
  }
  return changes;
}

namespace {

// The show's time for a change: its own, else the show's; a transition
// named without a time takes the default.
std::optional<int64_t> ShowChangeMicros(const MotionSettings& show) {
  if (show.transitionMicros) return show.transitionMicros;
  if (show.crossfadeMicros) return show.crossfadeMicros;
  if (show.transition) return kDefaultTransitionMicros;
  return std::nullopt;
}

std::optional<int64_t> LineChangeMicros(const MotionSettings& line, const MotionSettings& show) {
  if (line.transitionMicros) return line.transitionMicros;
  if (line.crossfadeMicros) return line.crossfadeMicros;
  if (line.transition) return ShowChangeMicros(show).value_or(kDefaultTransitionMicros);
  return std::nullopt;
}

// A frame of the show, the top row first, with its rows turned over.
void TurnOver(const unsigned char* from, int width, int height, unsigned char* to) {
  const size_t row = size_t{3} * width;
  for (int y = 0; y < height; ++y) std::copy_n(from + (height - 1 - y) * row, row, to + y * row);
}

// The frame moved by (dx, dy) pixels, the background where it uncovers.
void Moved(const std::vector<unsigned char>& from, int width, int height, int dx, int dy, unsigned background,
           std::vector<unsigned char>& to) {
  render::Fill({to.data(), width, height}, background);
  for (int y = 0; y < height; ++y) {
    const int sy = y - dy;
    if (sy < 0 || sy >= height) continue;
    for (int x = 0; x < width; ++x) {
      const int sx = x - dx;
      if (sx < 0 || sx >= width) continue;
      // Rows from the bottom in memory; y counts from the top.
      std::copy_n(&from[(static_cast<size_t>(height - 1 - sy) * width + sx) * 3], 3,
                  &to[(static_cast<size_t>(height - 1 - y) * width + x) * 3]);
    }
  }
}

}  // namespace

int64_t ChangeMicros(const ShowSpec& spec, size_t i) {
  if (i == 0 || i >= spec.pictures.size()) return 0;
  return LineChangeMicros(spec.pictures[i].motion, spec.motion)
      .value_or(ShowChangeMicros(spec.motion).value_or(0));
}

void MiddleOfChange(const ShowSpec& spec, const Change& change, const unsigned char* topA,
                    const unsigned char* topB, unsigned char* out) {
  const int w = spec.frame.width;
  const int h = spec.frame.height;
  const render::FrameGeometry geometry{w, h, PixelAspect(spec.sampleAspect)};
  const size_t bytes = size_t{3} * w * h;
  std::vector<unsigned char> a(bytes), b(bytes), result(bytes);
  TurnOver(topA, w, h, a.data());
  TurnOver(topB, w, h, b.data());
  const render::PictureView va{a.data(), w, h};
  const render::PictureView vb{b.data(), w, h};
  const render::Canvas target{result.data(), w, h};
  const Transition t = change.transition;
  if (t == Transition::kLuma) {
    GreyMap grey;
    try {
      grey = ReadGreyMap(change.lumaPath);
    } catch (const PictureError& error) {
      throw PictureError("its luma map " + change.lumaPath + ": " + error.what());
    }
    render::MaskedBlend(
        va, vb,
        render::LumaMap(grey.values, grey.width, grey.height, change.invert, geometry, change.softness), 1, 2,
        target);
  } else if (IsMasked(t)) {
    render::MaskedBlend(va, vb,
                        render::ShapeMap(ShapeOf(t), geometry, change.softness, change.seed, change.bands), 1,
                        2, target);
  } else if (t == Transition::kDip) {
    render::Fill(target, change.dipColour);
  } else if (t == Transition::kZoom) {
    // The current frame at one and a half times its size, half faded.
    const render::PreparedPicture prepared = render::Prepare(va);
    std::vector<unsigned char> grown(bytes);
    render::RenderWindow(prepared, {w / 6.0, h / 6.0, w / 1.5, h / 1.5}, geometry, spec.background,
                         {grown.data(), w, h});
    render::Blend({grown.data(), w, h}, vb, 1, 2, target);
  } else if (t >= Transition::kSlideLeft && t <= Transition::kPushDown) {
    const bool across = t == Transition::kSlideLeft || t == Transition::kSlideRight ||
                        t == Transition::kPushLeft || t == Transition::kPushRight;
    const bool forward = t == Transition::kSlideLeft || t == Transition::kSlideUp ||
                         t == Transition::kPushLeft || t == Transition::kPushUp;
    const bool push = t >= Transition::kPushLeft;
    const int half = (across ? w : h) / 2;
    const int step = forward ? half : -half;
    std::vector<unsigned char> movedA(bytes), movedB(bytes);
    Moved(b, w, h, across ? step : 0, across ? 0 : step, spec.background, movedB);
    if (push) {
      Moved(a, w, h, across ? step - (forward ? 2 * half : -2 * half) : 0,
            across ? 0 : step - (forward ? 2 * half : -2 * half), spec.background, movedA);
    } else {
      movedA = a;
    }
    const render::PictureView ma{movedA.data(), w, h};
    const render::PictureView mb{movedB.data(), w, h};
    if (forward) {
      render::Join(ma, mb, half, across, target);
    } else {
      render::Join(mb, ma, (across ? w : h) - half, across, target);
    }
  } else {
    render::Blend(va, vb, 1, 2, target);
  }
  TurnOver(result.data(), w, h, out);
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
