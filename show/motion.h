// Pan-and-zoom: windows on a picture, how a user names them, the presets and
// the curves a window moves along.
#ifndef DRAVIK_SHOW_MOTION_H
#define DRAVIK_SHOW_MOTION_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "geometry.h"
#include "transition.h"

namespace dravik::show {

// A window as the user names it. Windows always have the frame's display
// shape (its width over its height on the screen).
struct WindowSpec {
  enum class Kind {
    kPercent,  // percent of the whole-picture window, placed by the anchor
    kFill,     // the largest window inside the picture, placed by the anchor
    kPixels    // a rectangle in picture pixels, grown to the display shape
  };
  Kind kind = Kind::kPercent;
  double percent = 100;
  double anchorX = 0.5;                        // 0: left edge on the picture's left edge; 1: right
  double anchorY = 0.5;                        // 0: top edge on the picture's top edge; 1: bottom
  double x = 0, y = 0, width = 0, height = 0;  // kPixels
  std::string text;                            // as the user gave it
};

// "60%", "60%@top-left", "60%@30%,70%", "fill", "fill@top", or
// "WIDTHxHEIGHT+X+Y" in picture pixels. Anchors: top-left, top, top-right,
// left, centre (center), right, bottom-left, bottom, bottom-right, or X%,Y%.
// Null when the text is none of these.
std::optional<WindowSpec> ParseWindow(const std::string& text);

// The largest window of the display shape inside the picture, centred.
Window FillWindow(int pictureWidth, int pictureHeight, double displayAspect);
Window ResolveWindow(const WindowSpec& spec, int pictureWidth, int pictureHeight, double displayAspect);

enum class Curve {
  kLinear,
  kSmooth,  // eases in and out
  kDelayed  // holds a quarter, moves (easing), holds a quarter
};
enum class Preset {
  kNone,
  kZoomIn,
  kZoomOut,
  kPan,
  kAuto  // zooms in and out by turns; scrolls panoramas, shows portraits' tops and whole heights
};

std::optional<Curve> ParseCurve(const std::string& text);
std::optional<Preset> ParsePreset(const std::string& text);

// What the user asked for one picture; a window not given is the preset's,
// or the whole-picture window without a preset.
struct MotionSpec {
  Preset preset = Preset::kNone;
  Curve curve = Curve::kLinear;
  std::optional<WindowSpec> start;
  std::optional<WindowSpec> end;
};

// Motion and transitions as the command line sets them for the whole show
// and a list line for one picture; for a picture, what it leaves unset is
// the show's. The show's fades are at its start and end; a picture's at its
// own start and end.
struct MotionSettings {
  std::optional<Preset> preset;
  std::optional<Curve> curve;
  std::optional<WindowSpec> start;
  std::optional<WindowSpec> end;
  std::optional<int64_t> crossfadeMicros;  // into this picture from the one before
  std::optional<int64_t> fadeInMicros;
  std::optional<int64_t> fadeOutMicros;
  // The change into this picture (the show's: every change); a crossfade
  // given on a list line is the transition fade.
  std::optional<Transition> transition;
  std::optional<int64_t> transitionMicros;
  std::optional<double> softness;
  std::optional<int> bands;  // slats of the blinds
  std::optional<std::string> lumaPath;
  std::optional<bool> invert;
  std::optional<unsigned> dipColour;  // 0x00BBGGRR

  // A picture's settings over the show's.
  MotionSpec SpecOver(const MotionSettings& show) const;
  // Motion or a transition anywhere.
  bool Any() const;
  // Whether this picture's line says anything of the change into it.
  bool NamesChange() const { return transition || transitionMicros || crossfadeMicros; }
};

// Zoom of the zoom presets, and the longer side of a pan window against
// the picture's travel room.
constexpr double kPresetZoom = 1.2;
// Automatic mode: at most this change of scale per second (as a factor's
// logarithm), and pans of at most this part of the window's width per
// second.
constexpr double kAutoZoomPerSecond = 0.04;
constexpr double kAutoPanPerSecond = 0.2;
// Automatic mode: a picture at least this much wider than the display shape
// is a panorama.
constexpr double kPanoramaRatio = 1.5;

// A picture's path, from the window of its first visible frame to that of
// its last.
struct MotionPath {
  Window start;
  Window end;
  Curve curve = Curve::kLinear;
  // When set, the picture shows only where it stands in this window (its
  // letterbox place): the zoom presets grow the picture within its place,
  // never into the bars.
  std::optional<Window> place;
  // Automatic paths go one way and back by turns: zooms (planned zooming
  // in) among the pictures that zoom, and portraits (planned from the whole
  // height to the top) among portraits, so that neighbouring landscapes
  // never zoom the same way.
  enum class Turns {
    kNone,
    kZoom,
    kPortrait
  };
  Turns turns = Turns::kNone;

  bool Moves() const { return start != end; }
  // This path on its turn among the pictures of its kind: a path by turns
  // runs backwards on odd turns; other paths stay as they are.
  MotionPath OnTurn(int turn) const;
  // The window at progress u in [0, 1] along the path. The size changes by
  // a constant factor per step and a point shown at the same place at both
  // ends stays there throughout.
  Window At(double u) const;
};

// turn is the picture's place among the pictures of its kind of turns (see
// OnTurn); seconds is how long the picture is visible, transitions
// included. The automatic mode scrolls a panorama end to end when that
// keeps to its speed, and otherwise zooms slightly on the whole panorama;
// it moves between a portrait's whole height and its top, at least a third
// of the picture high; other pictures zoom about their centre.
MotionPath PlanMotion(const MotionSpec& spec, int pictureWidth, int pictureHeight, double displayAspect,
                      int turn, double seconds);

// An automatic path (PlanMotion's, on turn 0) that frames faces, boxes in
// the picture's pixels: its zooms and portraits end on a window about the
// faces' centre, the planned size or larger so that every face and a
// margin around it stay whole, within the whole-picture window. Every
// window on the path, at either end and between, holds every face. Other
// paths (panoramas, presets, windows the user gave) are left as they are.
MotionPath TowardsFaces(const MotionPath& path, const std::vector<Window>& faces, int pictureWidth,
                        int pictureHeight, double displayAspect);

// Why a window the user gave cannot be used on a picture of this size, if
// it cannot: it lies wholly outside the picture, or shows less than a pixel
// of it across or down. The text names the window as given.
std::optional<std::string> WindowRefusal(const MotionSpec& spec, int pictureWidth, int pictureHeight,
                                         double displayAspect);

// The curve applied to progress u in [0, 1].
double CurveAt(Curve curve, double u);

}  // namespace dravik::show

#endif
