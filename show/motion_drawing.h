// Drawing the frames of a show with motion: a picture's window at a frame's
// time, the layers of a change blended, masked, slid or zoomed, interlaced
// fields each at its own time, and the captions and subtitles over them.
// Runs on the render thread.
#ifndef DRAVIK_SHOW_MOTION_DRAWING_H
#define DRAVIK_SHOW_MOTION_DRAWING_H

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "caption/show_text.h"
#include "motion_pictures.h"
#include "picture/grey_map.h"
#include "render/render.h"
#include "render/threshold_map.h"
#include "show.h"
#include "timeline.h"
#include "transition.h"

namespace dravik::show {

// How a layer of a transition is moved on the frame: scaled about the
// frame's centre, then shifted by whole frame pixels.
struct Placement {
  int dx = 0;
  int dy = 0;
  double zoom = 1;
};

class MotionDrawing {
 public:
  // Allocates the layers of a frame's size; text may be null.
  MotionDrawing(const ShowSpec& spec, const Timeline& timeline, const std::vector<Change>& changes,
                const std::vector<std::pair<std::string, GreyMap>>& lumas, const MotionPictures& pictures,
                render::Renderer& renderer, const render::FrameGeometry& geometry);
  void SetText(ShowText* text) { text_ = text; }

  // A frame of a picture that does not move, with the subtitles of frame.
  void DrawSteady(const Span& span, int64_t frame, std::vector<unsigned char>& out);
  // The first frame after frame whose subtitles may differ, at most end.
  int64_t SteadyUntil(int64_t frame, int64_t end) const;
  // A frame of a picture alone that moves.
  void DrawMoving(const Span& span, int64_t frame, std::vector<unsigned char>& out);
  // Before the frames of a span that blends two pictures: the layers that
  // do not move drawn once for the whole span.
  void BeginBlend(const Span& span);
  // A frame of the span BeginBlend began.
  void DrawBlend(const Span& span, int64_t frame, std::vector<unsigned char>& out);

 private:
  // A frame-sized buffer as the rendering takes it, in the frames' order.
  render::Canvas FrameCanvas(std::vector<unsigned char>& frame) const {
    return {frame.data(), geometry_.width, geometry_.height, kMotionFrameOrder};
  }
  render::PictureView FrameView(const std::vector<unsigned char>& frame) const {
    return {frame.data(), geometry_.width, geometry_.height, kMotionFrameOrder};
  }
  // Draws picture (or the background) as it is at frame into canvas.
  // frame may be between frames: a second field's time.
  void Draw(int picture, double frame, std::vector<unsigned char>& canvas, const Placement& placement = {});
  // Sets what lies outside the picture's place to the background.
  void KeepPlace(const LoadedPicture& loaded, std::vector<unsigned char>& canvas,
                 const Placement& placement) const;
  // The map of a masked change, made once for it.
  const render::ThresholdMap& MapFor(const Change& change);
  // One frame of a change that is not a crossfade, at the span's step.
  void DrawChange(const Span& span, const Change& change, double frame, bool movesA, bool movesB,
                  std::vector<unsigned char>& out);
  void DrawSubtitles(int64_t frame, std::vector<unsigned char>& canvas);
  // A moving frame into out by draw(time, canvas): whole at the frame's
  // time, or for an interlaced stream each field at its own.
  void DrawFields(int64_t frame, std::vector<unsigned char>& out,
                  const std::function<void(double, std::vector<unsigned char>&)>& draw);

  const ShowSpec& spec_;
  const Timeline& timeline_;
  const std::vector<Change>& changes_;  // by the picture changed into
  const std::vector<std::pair<std::string, GreyMap>>& lumas_;
  const MotionPictures& pictures_;
  render::Renderer& renderer_;
  const render::FrameGeometry geometry_;
  ShowText* text_ = nullptr;  // captions and subtitles
  std::vector<unsigned char> layerA_;
  std::vector<unsigned char> layerB_;
  std::vector<unsigned char> colour_;  // a dip's colour
  std::vector<unsigned char> field_;   // an interlaced frame's second field
  // The maps of the latest changes, the latest first: a show that changes
  // the same way every time makes its map once.
  static constexpr size_t kKeptMaps = 3;
  std::vector<std::pair<Change, render::ThresholdMap>> maps_;
  // The span BeginBlend began.
  const Change* how_ = nullptr;
  Transition transition_ = Transition::kFade;
  bool movesA_ = false;
  bool movesB_ = false;
};

}  // namespace dravik::show

#endif
