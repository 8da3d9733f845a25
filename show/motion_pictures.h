// The pictures of a show with motion, read ahead on the loading threads:
// each one decoded no larger than its smallest window needs, prepared for
// rendering, with its path in the prepared pixels, and handed to the frames
// in order with its turn among the pictures that move by turns.
#ifndef DRAVIK_SHOW_MOTION_PICTURES_H
#define DRAVIK_SHOW_MOTION_PICTURES_H

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "motion.h"
#include "picture_queue.h"
#include "render/render.h"
#include "show.h"
#include "timeline.h"

namespace dravik::show {

// The motion show's frames are drawn top row first in red, green, blue order:
// the order the writer converts in one pass (FramePipeline), so the frames
// skip the turn-over and the swap.
constexpr render::FrameOrder kMotionFrameOrder = render::FrameOrder::kTopDownRgb;

// A picture as the frames use it: its pixels ready to render and its path
// in those pixels. Empty pixels stand for a picture skipped.
struct LoadedPicture {
  render::PreparedPicture prepared;
  MotionPath path;  // windows in the prepared picture's pixels, its place in the upright size's
  Size upright{0, 0};
};

class MotionPictures {
 public:
  // warn is told of pictures skipped, on the thread that takes them.
  MotionPictures(const ShowSpec& spec, const Timeline& timeline, double displayAspect, HANDLE cancel,
                 std::function<void(std::string)> warn);

  // Starts reading on up to threads threads; throws std::bad_alloc when
  // none can start.
  void Start(unsigned threads);
  // Stops reading once the pictures being read are done.
  void Stop() { queue_.reset(); }

  // Takes pictures from the queue up to index; false when one cannot be
  // read and the show does not go on without it (Failure()), or a cancel
  // cut its read short.
  bool TakeUpTo(int index);
  // Lets the pictures before index go.
  void Release(int before);

  int Taken() const { return taken_; }
  int Read() const { return read_; }
  // A picture taken and not released.
  const LoadedPicture& Held(int picture) const { return *held_[static_cast<size_t>(picture)]; }
  // Whether a picture (or kBackground) moves on its frames.
  bool Moves(int picture) const;
  // "PATH: why" of the picture that stopped the show; whether for want of
  // memory.
  const std::string& Failure() const { return failure_; }
  bool FailureIsMemory() const { return failureIsMemory_; }

 private:
  // Runs on the queue's threads.
  LoadedPicture Load(size_t index, const std::function<void(uint64_t)>& makeRoom) const;
  MotionPath PathFor(size_t index, int width, int height) const;
  // The smallest size of the upright picture that shows all its detail.
  Size Needed(size_t index, Size upright) const;
  // The size a JPEG is prepared at: the largest window about 1:1 to the
  // frame on each axis, so that its frames draw without reducing.
  Size Target(size_t index, Size upright) const;

  const ShowSpec& spec_;
  const Timeline& timeline_;
  const double displayAspect_;
  HANDLE cancel_;
  const std::function<void(std::string)> warn_;
  const bool wantsFaces_;  // automatic paths frame the faces found
  std::unique_ptr<PictureQueue<LoadedPicture>> queue_;
  std::vector<std::optional<LoadedPicture>> held_;  // by picture; only those in use
  int taken_ = 0;
  int read_ = 0;
  std::array<int, 3> turns_{};  // pictures taken of each kind of turns
  std::string failure_;
  bool failureIsMemory_ = false;
};

// The rendering's words for memory it could not have.
bool SaysOutOfMemory(const render::RenderError& error);

}  // namespace dravik::show

#endif
