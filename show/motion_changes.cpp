/*
 * Settles what each change of picture in a show does and how long it should take, and draws its
 * middle frame. ResolveChanges lays each picture's settings over the show's and the defaults, and
 * MiddleOfChange draws from the Change it is given. The frames come in with the top row first, are
 * turned over for the render functions, which work from the bottom row, and the result is turned
 * back. The times are worked out apart from this, from the settings alone.
 */
#include "motion_changes.h"

#include <algorithm>
#include <string>

#include "picture/grey_map.h"
#include "pixel_aspect.h"

namespace dravik::show {

// Goes through the pictures in order, because a random pick is given the one before it. Entry 0
// keeps its default values.
std::vector<Change> ResolveChanges(const ShowSpec& spec) {
  const MotionSettings& show = spec.motion;
  std::vector<Change> changes(spec.pictures.size());
  std::optional<Transition> lastRandom;
  for (size_t i = 1; i < spec.pictures.size(); ++i) {
    const MotionSettings& line = spec.pictures[i].motion;
    Change& change = changes[i];
    // A crossfade time on the picture's line keeps the fade even if the show names another
    // transition; a transition on the line wins over both.
    Transition t = Transition::kFade;
    if (line.transition) {
      t = *line.transition;
    } else if (!line.crossfadeMicros && show.transition) {
      t = *show.transition;
    }
    if (t == Transition::kRandom) {
      t = RandomTransition(spec.seed, static_cast<int>(i), lastRandom);
      // Holds random picks alone, so a named transition between two random ones does not clear it.
      lastRandom = t;
    }
    change.transition = t;
    change.softness = line.softness.value_or(show.softness.value_or(kDefaultSoftness));
    change.bands = line.bands.value_or(show.bands.value_or(kDefaultBands));
    change.lumaPath = line.lumaPath.value_or(show.lumaPath.value_or(std::string()));
    change.invert = line.invert.value_or(show.invert.value_or(false));
    change.dipColour = line.dipColour.value_or(show.dipColour.value_or(spec.background));
    // Adding i gives neighbouring changes different seeds, while the same show seed gives the same
    // result again.
    change.seed = static_cast<uint32_t>(spec.seed * 2654435761u + static_cast<uint32_t>(i));
  }
  return changes;
}

// A transition time goes before a crossfade time, and a given zero stays zero. Null means the show
// asks for no change, which ChangeMicros turns into a cut.
std::optional<int64_t> ShowChangeMicros(const MotionSettings& show) {
  if (show.transitionMicros) return show.transitionMicros;
  if (show.crossfadeMicros) return show.crossfadeMicros;
  if (show.transition) return kDefaultTransitionMicros;
  return std::nullopt;
}

std::optional<int64_t> LineChangeMicros(const MotionSettings& line, const MotionSettings& show) {
  if (line.transitionMicros) return line.transitionMicros;
  if (line.crossfadeMicros) return line.crossfadeMicros;
  // With a show crossfade of 2 seconds, a line that just names a transition takes 2 seconds too,
  // not the default.
  if (line.transition) return ShowChangeMicros(show).value_or(kDefaultTransitionMicros);
  return std::nullopt;
}

// Relies on the mask shapes standing in the same order in both enumerations, with kWipeLeft
// matching value 0; a shape added to one must be added at the same place in the other.
render::MaskShape ShapeOf(Transition transition) {
  return static_cast<render::MaskShape>(static_cast<int>(transition) -
                                        static_cast<int>(Transition::kWipeLeft));
}

namespace {

// A frame of the show, the top row first, with its rows turned over.
void TurnOver(const unsigned char* from, int width, int height, unsigned char* to) {
  // The size_t comes first so that the product is not computed as int. The two buffers must be
  // separate, or rows would be overwritten before they are read.
  const size_t row = size_t{3} * width;
  for (int y = 0; y < height; ++y) std::copy_n(from + (height - 1 - y) * row, row, to + y * row);
}

// The frame moved by (dx, dy) pixels, the background where it uncovers.
void Moved(const std::vector<unsigned char>& from, int width, int height, int dx, int dy, unsigned background,
           std::vector<unsigned char>& to) {
  // Pixels that the loops skip keep this colour.
  render::Fill({to.data(), width, height}, background);
  for (int y = 0; y < height; ++y) {
    // Each target pixel looks back to its source, so a positive dy moves the frame down and a
    // positive dx moves it right.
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
      // Thrown again with the map's path, so that the message tells which file failed.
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
    // Halfway through a dip neither frame shows, just the colour.
    render::Fill(target, change.dipColour);
  } else if (t == Transition::kZoom) {
    // The current frame at one and a half times its size, half faded.
    const render::PreparedPicture prepared = render::Prepare(va);
    std::vector<unsigned char> grown(bytes);
    // The window leaves a sixth on each side: on a frame 1200 wide it starts at 200 and is 800
    // wide, so it is magnified by 1.5.
    render::RenderWindow(prepared, {w / 6.0, h / 6.0, w / 1.5, h / 1.5}, geometry, spec.background,
                         {grown.data(), w, h});
    render::Blend({grown.data(), w, h}, vb, 1, 2, target);
  } else if (t >= Transition::kSlideLeft && t <= Transition::kPushDown) {
    const bool across = t == Transition::kSlideLeft || t == Transition::kSlideRight ||
                        t == Transition::kPushLeft || t == Transition::kPushRight;
    const bool forward = t == Transition::kSlideLeft || t == Transition::kSlideUp ||
                         t == Transition::kPushLeft || t == Transition::kPushUp;
    // Relies on the pushes standing after the slides in the enumeration. In a slide the old frame
    // stays where it is.
    const bool push = t >= Transition::kPushLeft;
    const int half = (across ? w : h) / 2;
    const int step = forward ? half : -half;
    std::vector<unsigned char> movedA(bytes), movedB(bytes);
    Moved(b, w, h, across ? step : 0, across ? 0 : step, spec.background, movedB);
    if (push) {
      // On a frame 100 wide, going forward, the new frame is moved by 50 and the old one by 50 -
      // 100 = -50; going backward the signs change.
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
      // With an odd width of 101, half is 50 and the new frame moved by -50 covers columns 0 to
      // 50, so the seam must be at 51, not 50, to leave no gap.
      render::Join(mb, ma, (across ? w : h) - half, across, target);
    }
  } else {
    render::Blend(va, vb, 1, 2, target);
  }
  TurnOver(result.data(), w, h, out);
}

}  // namespace dravik::show
