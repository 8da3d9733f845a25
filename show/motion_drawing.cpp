/*
 * Turns a span and a frame number into finished frame bytes. Draw renders one picture, or the
 * background, into a frame-sized buffer, and the other drawing methods build on it. For a span
 * that blends two pictures, BeginBlend must run first: it chooses the transition, decides which
 * layers need redrawing, and fills the still ones. DrawBlend then reuses those layers frame by
 * frame, so nothing else may draw into layerA_ or layerB_ in between. For a moving interlaced
 * frame, DrawFields runs the drawing twice, half a frame apart, and weaves the rows. Subtitles go
 * on last, over the woven frame.
 */
#include "motion_drawing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "motion_changes.h"

namespace dravik::show {
namespace {

// Step k of n of a span's change at frame; between frames (a second
// field's time) in half steps.
std::pair<int, int> StepAt(const Span& span, double frame) {
  // With origin 100 and 25 steps, frame 103 gives {3, 25} and frame 103.5 gives {7, 50}, which is
  // 3.5 of 25 without fractions.
  const double at = frame - static_cast<double>(span.origin);
  const int n = static_cast<int>(span.steps);
  const double whole = std::floor(at);
  // Doubling a larger n would overflow an int, so such a long span keeps to whole steps, even for
  // a second field.
  if (at == whole || n > std::numeric_limits<int>::max() / 2) return {static_cast<int>(whole), n};
  return {2 * static_cast<int>(whole) + 1, 2 * n};
}

// MapFor reuses a map when this holds, so whatever shapes a map has to be compared here. The seed
// counts for a dissolve alone: two wipes that differ only in seed share one map.
bool SameMap(const Change& a, const Change& b) {
  return a.transition == b.transition && a.softness == b.softness && a.bands == b.bands &&
         a.lumaPath == b.lumaPath && a.invert == b.invert &&
         (a.transition != Transition::kDissolve || a.seed == b.seed);
}

}  // namespace

MotionDrawing::MotionDrawing(const ShowSpec& spec, const Timeline& timeline,
                             const std::vector<Change>& changes,
                             const std::vector<std::pair<std::string, GreyMap>>& lumas,
                             const MotionPictures& pictures, render::Renderer& renderer,
                             const render::FrameGeometry& geometry)
    : spec_(spec),
      timeline_(timeline),
      changes_(changes),
      lumas_(lumas),
      pictures_(pictures),
      renderer_(renderer),
      geometry_(geometry) {
  // The buffers are sized from spec.frame but viewed through geometry_, so both must give the same
  // width and height.
  const size_t frameBytes = CheckedPictureBytes(spec.frame.width, spec.frame.height);
  layerA_.resize(frameBytes);
  layerB_.resize(frameBytes);
  colour_.resize(frameBytes);
  // DrawFields returns before it touches field_ when the scan is progressive, so the buffer can
  // stay empty then.
  if (spec.scan != Scan::kProgressive) field_.resize(frameBytes);
}

void MotionDrawing::Draw(int picture, double frame, std::vector<unsigned char>& canvas,
                         const Placement& placement) {
  const render::Canvas target = FrameCanvas(canvas);
  if (picture == kBackground) {
    render::Fill(target, spec_.background);
    return;
  }
  const LoadedPicture& loaded = pictures_.Held(picture);
  // A skipped picture is held as a default LoadedPicture, so this test comes before its path is
  // used.
  if (loaded.prepared.empty()) {
    render::Fill(target, spec_.background);
    return;
  }
  Window window = loaded.path.At(timeline_.Progress(picture, frame));
  // A smaller window about the same centre enlarges the picture: at zoom 2, a window of 800 x 600
  // at (0, 0) becomes 400 x 300 at (200, 150).
  if (placement.zoom != 1) {
    const double width = window.width / placement.zoom;
    const double height = window.height / placement.zoom;
    window = {window.x + (window.width - width) / 2, window.y + (window.height - height) / 2, width, height};
  }
  // Moving the picture right means moving its window left, in the window's own units: with dx 100,
  // a frame 1000 wide and a window 500 wide, x drops by 50. This follows the zoom because the
  // shift is in pixels of the zoomed frame.
  window.x -= placement.dx * window.width / geometry_.width;
  window.y -= placement.dy * window.height / geometry_.height;
  // A window the rendering refuses (far outside the picture) shows nothing of it.
  if (!renderer_.RenderWindow(loaded.prepared, window, geometry_, spec_.background, target)) {
    render::Fill(target, spec_.background);
    return;
  }
  // Runs before the caption is drawn, or the background fill would wipe out caption pixels that
  // lie beside the picture.
  if (loaded.path.place) KeepPlace(loaded, canvas, placement);
  // The caption moves with its picture when a transition moves it.
  if (text_) text_->DrawCaption(static_cast<size_t>(picture), target, placement.dx, placement.dy);
}

void MotionDrawing::DrawSubtitles(int64_t frame, std::vector<unsigned char>& canvas) {
  if (text_) text_->DrawSubtitles(frame, FrameCanvas(canvas));
}

// RenderSpans emits one frame for the whole stretch and continues from the result, so it must lie
// past frame for that loop to advance. Without subtitles the rest of the span is a single repeated
// frame.
int64_t MotionDrawing::SteadyUntil(int64_t frame, int64_t end) const {
  return text_ && text_->HasSubtitles() ? text_->SubtitlesSteadyUntil(frame, end) : end;
}

void MotionDrawing::KeepPlace(const LoadedPicture& loaded, std::vector<unsigned char>& canvas,
                              const Placement& placement) const {
  // Frame pixels wholly outside the picture as it stands in its place.
  const Window& place = *loaded.path.place;
  const int width = geometry_.width;
  const int height = geometry_.height;
  const double sx = width / place.width;
  const double sy = height / place.height;
  // Clamps before the cast, since converting a double outside int's range is undefined.
  auto clamped = [](double v, int most) {
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(most)));
  };
  // An edge on a row's boundary, give or take the arithmetic's last bits,
  // is on it.
  constexpr double kSlack = 1e-6;
  // The place as the placement moves it on the frame.
  auto across = [&](double v) { return (v - width / 2.0) * placement.zoom + width / 2.0 + placement.dx; };
  auto down = [&](double v) { return (v - height / 2.0) * placement.zoom + height / 2.0 + placement.dy; };
  // Floor on the near edges and ceil on the far ones keep partly covered pixels. With a frame 600
  // wide, a place at x -200 and 1200 wide, and a picture 800 wide, sx is 0.5: left is 100 and
  // right 500, so columns 0 to 99 and 500 to 599 are filled.
  const int left = clamped(std::floor(across(-place.x * sx) + kSlack), width);
  const int right = clamped(std::ceil(across((loaded.upright.width - place.x) * sx) - kSlack), width);
  const int top = clamped(std::floor(down(-place.y * sy) + kSlack), height);
  const int bottom = clamped(std::ceil(down((loaded.upright.height - place.y) * sy) - kSlack), height);
  // The background's bytes in the frames' order.
  unsigned char colour[3];
  render::Fill({colour, 1, 1, kMotionFrameOrder}, spec_.background);
  auto fill = [&](int row, int from, int to) {
    unsigned char* p = canvas.data() + (static_cast<size_t>(row) * width + from) * 3;
    for (int x = from; x < to; ++x, p += 3) std::copy(colour, colour + 3, p);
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

// The reference points into maps_, which a later call may reorder or shift, so use it before
// calling again.
const render::ThresholdMap& MotionDrawing::MapFor(const Change& change) {
  for (size_t i = 0; i < maps_.size(); ++i) {
    if (SameMap(maps_[i].first, change)) {
      // The most recent first.
      std::rotate(maps_.begin(), maps_.begin() + static_cast<ptrdiff_t>(i),
                  maps_.begin() + static_cast<ptrdiff_t>(i) + 1);
      return maps_.front().second;
    }
  }
  // Dropping the oldest map before building the new one keeps at most kKeptMaps in memory at once.
  if (maps_.size() >= kKeptMaps) maps_.pop_back();
  render::ThresholdMap map;
  if (change.transition == Transition::kLuma) {
    // RunMotionShow reads the grey map of each luma change before the show starts, once per path,
    // so one entry matches.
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

void MotionDrawing::DrawChange(const Span& span, const Change& change, double frame, bool movesA, bool movesB,
                               std::vector<unsigned char>& out) {
  const auto [k, n] = StepAt(span, frame);
  const int width = geometry_.width;
  const int height = geometry_.height;
  const render::Canvas target = FrameCanvas(out);
  const render::PictureView a = FrameView(layerA_);
  const render::PictureView b = FrameView(layerB_);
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
    const render::PictureView colour = FrameView(colour_);
    // With n = 10, step 3 is 6/10 of the way to the colour, step 5 is the colour alone, and step 7
    // is 4/10 of the way from it to the next picture.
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
    // The scale differs at each step, so the current picture is redrawn here without asking
    // movesA.
    Placement grown;
    grown.zoom = 1 + u;
    Draw(span.from, frame, layerA_, grown);
    if (movesB) Draw(span.to, frame, layerB_);
    // Starts and ends gently: u = 0.25 gives 0.15625, passed to Blend as 640 of 4096 because it
    // takes whole steps.
    const double eased = u * u * (3 - 2 * u);
    renderer_.Blend(a, b, static_cast<int>(std::lround(eased * 4096)), 4096, target);
    return;
  }
  // Slides and pushes: the next picture's frame moves in by whole pixels.
  const bool across = t == Transition::kSlideLeft || t == Transition::kSlideRight ||
                      t == Transition::kPushLeft || t == Transition::kPushRight;
  const int length = across ? width : height;
  // Rounded to the nearest pixel: length 1000 at step 1 of 3 leaves 667. The last step leaves 0,
  // and 64 bits keep the product from overflowing.
  const int rest = static_cast<int>((int64_t{length} * (n - k) + n / 2) / n);  // of the next still outside
  const bool forward = t == Transition::kSlideLeft || t == Transition::kSlideUp ||
                       t == Transition::kPushLeft ||
                       t == Transition::kPushUp;  // the next comes in from the right or the bottom
  // Relies on the four pushes standing next to each other in Transition.
  const bool push = t >= Transition::kPushLeft && t <= Transition::kPushDown;
  auto at = [&](int offset) {
    Placement p;
    (across ? p.dx : p.dy) = offset;
    return p;
  };
  // With length 1000 and rest 300, the next picture is shifted by 300 and the seam lies at 300. A
  // push shifts the current one by -700 so that their edges meet; a slide leaves it where it is.
  if (forward) {
    Draw(span.to, frame, layerB_, at(rest));
    if (movesA) Draw(span.from, frame, layerA_, at(push ? rest - length : 0));
    render::Join(a, b, rest, across, target);
  } else {
    // The mirror case: with the same numbers the next picture is shifted by -300 and covers the
    // first 700 pixels, so the seam lies at 700 and a pushed picture starts there.
    Draw(span.to, frame, layerB_, at(-rest));
    if (movesA) Draw(span.from, frame, layerA_, at(push ? length - rest : 0));
    render::Join(b, a, length - rest, across, target);
  }
}

void MotionDrawing::DrawFields(int64_t frame, std::vector<unsigned char>& out,
                               const std::function<void(double, std::vector<unsigned char>&)>& draw) {
  draw(static_cast<double>(frame), out);
  if (spec_.scan == Scan::kProgressive) return;
  // The second field half a frame later: the bottom field (odd rows from
  // the top) after a top field first, the top field after a bottom one.
  draw(static_cast<double>(frame) + 0.5, field_);
  const size_t row = static_cast<size_t>(geometry_.width) * 3;
  const int height = geometry_.height;
  for (int r = spec_.scan == Scan::kTopFieldFirst ? 1 : 0; r < height; r += 2) {
    const auto at = static_cast<ptrdiff_t>(row * static_cast<size_t>(r));
    std::copy_n(field_.begin() + at, row, out.begin() + at);
  }
}

void MotionDrawing::DrawSteady(const Span& span, int64_t frame, std::vector<unsigned char>& out) {
  // Any time in the span gives the same picture, so its start serves; only the subtitles depend on
  // frame.
  Draw(span.from, static_cast<double>(span.begin), out);
  DrawSubtitles(frame, out);
}

void MotionDrawing::DrawMoving(const Span& span, int64_t frame, std::vector<unsigned char>& out) {
  DrawFields(frame, out, [&](double at, std::vector<unsigned char>& canvas) { Draw(span.from, at, canvas); });
  // Drawn after the fields are woven, so both fields carry the same subtitles.
  DrawSubtitles(frame, out);
}

void MotionDrawing::BeginBlend(const Span& span) {
  // A layer that does not move is drawn once for the whole span.
  const bool change = span.from != kBackground && span.to != kBackground;
  // A change to or from the background has no entry of its own and is a plain fade. The pointer
  // refers into changes_, which must outlive the span.
  how_ = change ? &changes_[static_cast<size_t>(span.to)] : nullptr;
  transition_ = how_ ? how_->transition : Transition::kFade;
  // Slides, pushes and zooms move their layers on every frame.
  const bool placed = transition_ >= Transition::kSlideLeft && transition_ <= Transition::kZoom;
  const bool slides = transition_ >= Transition::kSlideLeft && transition_ <= Transition::kSlideDown;
  // A slide leaves the current picture in place, while a push or zoom moves it. The next picture
  // stands still in a zoom, so each layer is redrawn only if its transition or its own path moves
  // it.
  movesA_ = (placed && !slides) || pictures_.Moves(span.from);
  movesB_ = (placed && transition_ != Transition::kZoom) || pictures_.Moves(span.to);
  if (!movesA_) Draw(span.from, static_cast<double>(span.begin), layerA_);
  if (!movesB_) Draw(span.to, static_cast<double>(span.begin), layerB_);
  // Called only to fill the cache, so that the span's frames find their map ready.
  if (how_ && IsMasked(transition_)) MapFor(*how_);
  if (transition_ == Transition::kDip) {
    // how_ is set here, because without it transition_ is kFade.
    render::Fill(FrameCanvas(colour_), how_->dipColour);
  }
}

void MotionDrawing::DrawBlend(const Span& span, int64_t frame, std::vector<unsigned char>& out) {
  // The views stay valid while Draw refills the layers, since the buffers keep their size after
  // construction.
  const render::PictureView a = FrameView(layerA_);
  const render::PictureView b = FrameView(layerB_);
  DrawFields(frame, out, [&](double at, std::vector<unsigned char>& canvas) {
    if (transition_ != Transition::kFade) {
      DrawChange(span, *how_, at, movesA_, movesB_, canvas);
    } else {
      if (movesA_) Draw(span.from, at, layerA_);
      if (movesB_) Draw(span.to, at, layerB_);
      const auto [k, n] = StepAt(span, at);
      renderer_.Blend(a, b, k, n, FrameCanvas(canvas));
    }
  });
  DrawSubtitles(frame, out);
}

}  // namespace dravik::show
