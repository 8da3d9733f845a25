/*
 * Turns window texts and presets into a path of windows over a picture, and gives the window at a
 * point of that path. ParseWindow reads a text without knowing the picture; ResolveWindow turns
 * the result into pixels once the picture's size is given. PlanMotion takes the preset's path,
 * reverses it on odd turns, and then lays the user's windows and curve over it. TowardsFaces can
 * move the end of a path planned for turn 0, and At reads the finished path. No state is kept
 * between calls, and picture sizes and the display aspect must be positive, as the calculations
 * divide by them.
 */
#include "motion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace dravik::show {
namespace {

// Pixel windows within this of the picture's corner: far beyond any picture.
constexpr double kMaxPixels = 1 << 20;

// A non-negative decimal number and nothing else.
std::optional<double> ParseNumber(const std::string& text) {
  // Twelve characters keep the value far from overflow; longer text is refused rather than cut.
  if (text.empty() || text.size() > 12) return std::nullopt;
  bool seenDigit = false;
  bool seenPoint = false;
  // Checking each character first keeps out forms that strtod itself would take, such as signs,
  // leading spaces, exponents and "inf": "-5" and "1e3" give null, while ".5" and "5." pass.
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      seenDigit = true;
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      return std::nullopt;
    }
  }
  // A lone "." passes the loop and is stopped here.
  if (!seenDigit) return std::nullopt;
  return std::strtod(text.c_str(), nullptr);
}

// "30%" as 0.3, at most 100 %.
std::optional<double> ParseFraction(const std::string& text) {
  if (text.size() < 2 || text.back() != '%') return std::nullopt;
  const auto value = ParseNumber(text.substr(0, text.size() - 1));
  if (!value || *value > 100) return std::nullopt;
  return *value / 100;
}

// Writes the anchor as fractions of the leftover room. On false the spec is left untouched, since
// both coordinates are checked before either is stored.
bool ParseAnchor(const std::string& text, WindowSpec& spec) {
  struct Named {
    const char* name;
    double x;
    double y;
  };
  static const Named kNamed[] = {
      {"top-left", 0, 0},   {"top", 0.5, 0},        {"top-right", 1, 0}, {"left", 0, 0.5},
      {"centre", 0.5, 0.5}, {"center", 0.5, 0.5},   {"right", 1, 0.5},   {"bottom-left", 0, 1},
      {"bottom", 0.5, 1},   {"bottom-right", 1, 1},
  };
  for (const Named& named : kNamed) {
    if (text == named.name) {
      spec.anchorX = named.x;
      spec.anchorY = named.y;
      return true;
    }
  }
  // "30%,70%" gives 0.3 and 0.7. A second comma ends up in the y part, where ParseNumber refuses
  // it.
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  const auto x = ParseFraction(text.substr(0, comma));
  const auto y = ParseFraction(text.substr(comma + 1));
  if (!x || !y) return false;
  spec.anchorX = *x;
  spec.anchorY = *y;
  return true;
}

// "WIDTHxHEIGHT+X+Y".
std::optional<WindowSpec> ParsePixels(const std::string& text) {
  // For "800x600+10+20" the marks are found at 3, 7 and 10, which cuts out "800", "600", "10" and
  // "20".
  const size_t times = text.find('x');
  const size_t plus = text.find('+');
  // A plus before the x would make the unsigned length plus - times - 1 below wrap around.
  if (times == std::string::npos || plus == std::string::npos || plus < times) return std::nullopt;
  const size_t plus2 = text.find('+', plus + 1);
  if (plus2 == std::string::npos) return std::nullopt;
  const auto width = ParseNumber(text.substr(0, times));
  const auto height = ParseNumber(text.substr(times + 1, plus - times - 1));
  const auto x = ParseNumber(text.substr(plus + 1, plus2 - plus - 1));
  const auto y = ParseNumber(text.substr(plus2 + 1));
  // The size must be above zero because ResolveWindow divides the width by the height; an offset
  // of zero is fine.
  if (!width || !height || !x || !y || !(*width > 0) || !(*height > 0)) return std::nullopt;
  if (*width > kMaxPixels || *height > kMaxPixels || *x > kMaxPixels || *y > kMaxPixels) return std::nullopt;
  WindowSpec spec;
  spec.kind = WindowSpec::Kind::kPixels;
  spec.width = *width;
  spec.height = *height;
  spec.x = *x;
  spec.y = *y;
  return spec;
}

// The window w scaled about its centre.
Window Scaled(const Window& w, double factor) {
  // Half of the size lost goes to each side: 1200 x 900 at (0, 0) scaled by 0.5 becomes 600 x 450
  // at (300, 225).
  const double width = w.width * factor;
  const double height = w.height * factor;
  return {w.x + (w.width - width) / 2, w.y + (w.height - height) / 2, width, height};
}

// Runs from 0 to 1 with no speed at either end; 0.25 gives 0.15625. Callers clamp u first, as the
// curve turns back outside [0, 1].
double Smoothstep(double u) {
  return u * u * (3 - 2 * u);
}

// A window of the given width moving along the picture's longer side
// (against the display shape), centred across it, over at most maxTravel.
MotionPath Pan(Window window, int pictureWidth, int pictureHeight, double displayAspect, double maxTravel) {
  // The same test as in FillWindow, so the travel runs along the side on which the fill window
  // leaves room.
  const bool across = static_cast<double>(pictureWidth) / pictureHeight >= displayAspect;
  window.x = (pictureWidth - window.width) / 2;
  window.y = (pictureHeight - window.height) / 2;
  Window start = window;
  Window end = window;
  if (across) {
    // A limit below the free room shortens the travel about the middle: a 3000 pixel picture, a
    // 1000 pixel window and a limit of 600 give x from 700 to 1300.
    const double travel = std::min(pictureWidth - window.width, maxTravel);
    start.x = (pictureWidth - window.width - travel) / 2;
    end.x = start.x + travel;
  } else {
    const double travel = std::min(pictureHeight - window.height, maxTravel);
    start.y = (pictureHeight - window.height - travel) / 2;
    end.y = start.y + travel;
  }
  return {start, end, Curve::kLinear, std::nullopt};
}

// Plans the path for turn 0, whose order TowardsFaces and OnTurn build on. The linear curve set
// here is a placeholder that PlanMotion replaces.
MotionPath PresetPath(Preset preset, int pictureWidth, int pictureHeight, double displayAspect,
                      double seconds) {
  const Window whole = WholeWindow(pictureWidth, pictureHeight, displayAspect);
  const Window fill = FillWindow(pictureWidth, pictureHeight, displayAspect);
  // The longer side is never less than the free room, so as a travel limit it has no effect.
  const double unlimited = static_cast<double>(std::max(pictureWidth, pictureHeight));
  switch (preset) {
    case Preset::kNone:
      break;
    case Preset::kZoomIn:
      // A smaller window shows the picture larger, so zooming in divides the window's size.
      return {whole, Scaled(whole, 1 / kPresetZoom), Curve::kLinear, whole};
    case Preset::kZoomOut:
      return {Scaled(whole, 1 / kPresetZoom), whole, Curve::kLinear, whole};
    case Preset::kPan: {
      // The fill window when the picture leaves it room to travel, otherwise
      // a zoomed one.
      const bool across = static_cast<double>(pictureWidth) / pictureHeight >= displayAspect;
      // On a 16:9 display a 3000 x 2000 picture has a fill window 1687.5 high, so room is about
      // 1.19, below 1.2. The window is then cut to 2500 x 1406.25, which leaves 593.75 pixels to
      // travel.
      const double room = across ? pictureWidth / fill.width : pictureHeight / fill.height;
      const Window window = room >= kPresetZoom ? fill : Scaled(fill, 1 / kPresetZoom);
      return Pan(window, pictureWidth, pictureHeight, displayAspect, unlimited);
    }
    case Preset::kAuto: {
      MotionPath path;
      path.curve = Curve::kLinear;
      const double shape = static_cast<double>(pictureWidth) / pictureHeight;
      if (shape >= displayAspect * kPanoramaRatio) {
        // End to end, unless that is faster than a pan may go.
        const double travel = pictureWidth - fill.width;
        // A 3000 x 1000 picture at 16:9 has a fill window about 1778 wide and 1222 pixels to
        // travel, which takes at least 3.44 seconds. With less time the path falls through to the
        // zoom below.
        if (travel <= kAutoPanPerSecond * seconds * fill.width) {
          return Pan(fill, pictureWidth, pictureHeight, displayAspect, travel);
        }
      } else if (pictureHeight > pictureWidth) {
        // Faces are near the top: the top of the picture, at least its top
        // third, and the whole height; the picture may fill the bars.
        Window top;
        // At 16:9 a 1000 x 3000 picture has a fill window 562.5 high, so the third wins: the
        // window is 1000 high and about 1778 wide, reaching past both sides of the picture.
        top.height = std::max(fill.height, pictureHeight / 3.0);
        top.width = top.height * displayAspect;
        top.x = (pictureWidth - top.width) / 2;
        top.y = 0;
        path.start = whole;
        path.end = top;
        path.turns = MotionPath::Turns::kPortrait;
        return path;
      }
      // The zoom grows with the time shown: 3 seconds give about 1.13, and the cap of 1.2 is
      // reached after about 4.6 seconds.
      const double zoom = std::min(kPresetZoom, std::exp(kAutoZoomPerSecond * seconds));
      path.start = whole;
      path.end = Scaled(whole, 1 / zoom);
      path.place = whole;
      path.turns = MotionPath::Turns::kZoom;
      return path;
    }
  }
  return {whole, whole, Curve::kLinear, std::nullopt};
}

// Splits the text at the first "@"; without one, at is npos and substr takes the whole text as the
// size.
std::optional<WindowSpec> ParseWindowText(const std::string& text) {
  const size_t at = text.find('@');
  const std::string size = text.substr(0, at);
  WindowSpec spec;
  if (size == "fill") {
    spec.kind = WindowSpec::Kind::kFill;
  } else if (!size.empty() && size.back() == '%') {
    const auto percent = ParseNumber(size.substr(0, size.size() - 1));
    // Tiny windows would magnify a pixel over the whole frame.
    if (!percent || *percent < 1 || *percent > 1000) return std::nullopt;
    spec.percent = *percent;
  } else {
    // A pixel rectangle carries its own position, so an anchor after it is refused.
    if (at != std::string::npos) return std::nullopt;
    return ParsePixels(text);
  }
  if (at != std::string::npos && !ParseAnchor(text.substr(at + 1), spec)) return std::nullopt;
  return spec;
}

}  // namespace

std::optional<WindowSpec> ParseWindow(const std::string& text) {
  std::optional<WindowSpec> spec = ParseWindowText(text);
  // Kept so that WindowRefusal can quote the window as it was typed.
  if (spec) spec->text = text;
  return spec;
}

// Judges the windows after ResolveWindow has grown or placed them, so a rectangle that misses the
// picture as typed may still pass. The start is checked first, and the first window that fails is
// the one reported.
std::optional<std::string> WindowRefusal(const MotionSpec& spec, int pictureWidth, int pictureHeight,
                                         double displayAspect) {
  const std::pair<const char*, const std::optional<WindowSpec>*> given[] = {{"start", &spec.start},
                                                                            {"end", &spec.end}};
  for (const auto& [name, window] : given) {
    if (!*window) continue;
    const Window w = ResolveWindow(**window, pictureWidth, pictureHeight, displayAspect);
    // The overlap is negative when there is a gap: a window from 1200 to 1500 on a picture 1000
    // wide gives 1000 - 1200 = -200.
    const double across = std::min(w.x + w.width, static_cast<double>(pictureWidth)) - std::max(w.x, 0.0);
    const double down = std::min(w.y + w.height, static_cast<double>(pictureHeight)) - std::max(w.y, 0.0);
    if (across >= 1 && down >= 1) continue;
    const std::string picture =
        " the picture (" + std::to_string(pictureWidth) + " x " + std::to_string(pictureHeight) + " pixels)";
    return std::string("the ") + name + " window " + (*window)->text +
           (across <= 0 || down <= 0 ? " lies outside" + picture : " shows less than a pixel of" + picture);
  }
  return std::nullopt;
}

// Takes the opposite side to WholeWindow in each case, so the window is cut to the picture instead
// of reaching past it: 3000 x 2000 at 16:9 gives 3000 x 1687.5 at (0, 156.25).
Window FillWindow(int pictureWidth, int pictureHeight, double displayAspect) {
  Window w;
  if (static_cast<double>(pictureWidth) / pictureHeight >= displayAspect) {
    w.height = pictureHeight;
    w.width = pictureHeight * displayAspect;
  } else {
    w.width = pictureWidth;
    w.height = pictureWidth / displayAspect;
  }
  w.x = (pictureWidth - w.width) / 2;
  w.y = (pictureHeight - w.height) / 2;
  return w;
}

// Pixel windows keep their own centre and return early; the other kinds share the anchor placement
// at the end.
Window ResolveWindow(const WindowSpec& spec, int pictureWidth, int pictureHeight, double displayAspect) {
  Window w;
  switch (spec.kind) {
    case WindowSpec::Kind::kPixels:
      // The side that is too short grows about the centre: 400x400+100+100 at an aspect of 2
      // becomes 800 x 400 at (-100, 100).
      if (spec.width / spec.height >= displayAspect) {
        w.width = spec.width;
        w.height = spec.width / displayAspect;
      } else {
        w.height = spec.height;
        w.width = spec.height * displayAspect;
      }
      w.x = spec.x + (spec.width - w.width) / 2;
      w.y = spec.y + (spec.height - w.height) / 2;
      return w;
    case WindowSpec::Kind::kFill:
      w = FillWindow(pictureWidth, pictureHeight, displayAspect);
      break;
    case WindowSpec::Kind::kPercent:
      w = WholeWindow(pictureWidth, pictureHeight, displayAspect);
      w.width *= spec.percent / 100;
      w.height *= spec.percent / 100;
      break;
  }
  // The anchor shares out the difference in size, which is negative for a window larger than the
  // picture: 1200 on a picture 1000 wide with anchor 1 gives x = -200, so the right edges still
  // meet.
  w.x = spec.anchorX * (pictureWidth - w.width);
  w.y = spec.anchorY * (pictureHeight - w.height);
  return w;
}

std::optional<Curve> ParseCurve(const std::string& text) {
  if (text == "linear") return Curve::kLinear;
  if (text == "smooth") return Curve::kSmooth;
  if (text == "delayed") return Curve::kDelayed;
  return std::nullopt;
}

std::optional<Preset> ParsePreset(const std::string& text) {
  if (text == "none") return Preset::kNone;
  if (text == "zoom-in") return Preset::kZoomIn;
  if (text == "zoom-out") return Preset::kZoomOut;
  if (text == "pan") return Preset::kPan;
  if (text == "auto") return Preset::kAuto;
  return std::nullopt;
}

double CurveAt(Curve curve, double u) {
  u = std::clamp(u, 0.0, 1.0);
  switch (curve) {
    case Curve::kLinear:
      return u;
    case Curve::kSmooth:
      return Smoothstep(u);
    case Curve::kDelayed:
      // Maps the middle half of the time to the whole move: 0.25 gives 0, 0.5 gives 0.5 and 0.75
      // gives 1. The clamp makes the holds on either side.
      return Smoothstep(std::clamp((u - 0.25) * 2, 0.0, 1.0));
  }
  return u;
}

Window MotionPath::At(double u) const {
  const double s = CurveAt(curve, u);
  // Returning the ends themselves keeps the first and last windows free of rounding.
  if (s <= 0) return start;
  if (s >= 1) return end;
  Window w;
  // Equal steps of s multiply the size by equal factors, so the zoom looks even: from 1000 to 500,
  // halfway is about 707. Both widths and heights must be above zero.
  w.width = start.width * std::pow(end.width / start.width, s);
  w.height = start.height * std::pow(end.height / start.height, s);
  // Positions follow the size, so that a fixed point stays fixed; a pan
  // without a change of size follows the curve.
  const double sizeChange = end.width - start.width;
  // With that example g is about 0.586, not 0.5: the share of the size change already made. The
  // threshold avoids dividing by a difference of nearly zero on a pan.
  const double g = std::fabs(sizeChange) > 1e-9 * start.width ? (w.width - start.width) / sizeChange : s;
  w.x = start.x + (end.x - start.x) * g;
  w.y = start.y + (end.y - start.y) * g;
  return w;
}

// Each setting falls back by itself, so a picture may give its start and take the show's end. A
// preset of none given on the line counts as set and overrides the show's.
MotionSpec MotionSettings::SpecOver(const MotionSettings& show) const {
  MotionSpec spec;
  spec.preset = preset.value_or(show.preset.value_or(Preset::kNone));
  spec.curve = curve.value_or(show.curve.value_or(Curve::kLinear));
  spec.start = start ? start : show.start;
  spec.end = end ? end : show.end;
  return spec;
}

bool MotionSettings::Any() const {
  // Times of zero count as nothing. A transition without a time counts through value_or(1), but
  // one with a time of zero does not; a curve alone does not count either.
  return (preset && *preset != Preset::kNone) || start || end || crossfadeMicros.value_or(0) > 0 ||
         fadeInMicros.value_or(0) > 0 || fadeOutMicros.value_or(0) > 0 ||
         (transition && transitionMicros.value_or(1) > 0) || transitionMicros.value_or(0) > 0;
}

MotionPath MotionPath::OnTurn(int turn) const {
  MotionPath path = *this;
  if (turns != Turns::kNone && turn % 2 != 0) std::swap(path.start, path.end);
  return path;
}

// Call this before OnTurn: it takes path.start for the whole window, which holds on turn 0. The
// result keeps its turns, so OnTurn can still reverse it.
MotionPath TowardsFaces(const MotionPath& path, const std::vector<Window>& faces, int pictureWidth,
                        int pictureHeight, double displayAspect) {
  if (faces.empty() ||
      (path.turns != MotionPath::Turns::kZoom && path.turns != MotionPath::Turns::kPortrait)) {
    return path;
  }
  // The faces' box with a margin of a fifth of a face, within the picture.
  double left = pictureWidth, top = pictureHeight, right = 0, bottom = 0;
  // The box starts inside out, so the first face sets all four edges. A 100 x 100 face at (900,
  // 300) has a margin of 20 and spans 880 to 1020 across.
  for (const Window& face : faces) {
    const double margin = 0.2 * std::max(face.width, face.height);
    left = std::min(left, face.x - margin);
    top = std::min(top, face.y - margin);
    right = std::max(right, face.x + face.width + margin);
    bottom = std::max(bottom, face.y + face.height + margin);
  }
  left = std::max(left, 0.0);
  top = std::max(top, 0.0);
  right = std::min(right, static_cast<double>(pictureWidth));
  bottom = std::min(bottom, static_cast<double>(pictureHeight));
  // Faces wholly outside the picture leave an empty box, and the planned path stands.
  if (right <= left || bottom <= top) return path;
  // Turn 0 starts on the whole picture and ends on the planned window.
  const Window& whole = path.start;
  Window end = path.end;
  // The width of the smallest window of the display shape that holds the box: 300 x 400 at an
  // aspect of 2 needs 800.
  const double needed = std::max(right - left, (bottom - top) * displayAspect);
  if (end.width < needed) {
    end.width = std::min(needed, whole.width);
    end.height = end.width / displayAspect;
  }
  // About the faces' centre, moved back inside the whole window: a window at
  // least as large as the faces' box still holds it there.
  auto placed = [](double centre, double size, double from, double room) {
    // A window 1000 wide about 1700 in a whole window from 0 to 1920 would start at 1200; it is
    // moved back to 920.
    return std::max(from, std::min(centre - size / 2, from + room - size));
  };
  end.x = placed((left + right) / 2, end.width, whole.x, whole.width);
  end.y = placed((top + bottom) / 2, end.height, whole.y, whole.height);
  MotionPath framed = path;
  framed.end = end;
  return framed;
}

MotionPath PlanMotion(const MotionSpec& spec, int pictureWidth, int pictureHeight, double displayAspect,
                      int turn, double seconds) {
  MotionPath path;
  if (spec.preset != Preset::kNone) {
    path = PresetPath(spec.preset, pictureWidth, pictureHeight, displayAspect, seconds).OnTurn(turn);
  } else {
    path.start = path.end = WholeWindow(pictureWidth, pictureHeight, displayAspect);
  }
  // Windows the user gives may show the picture anywhere, and fix its path.
  if (spec.start || spec.end) {
    // This comes after OnTurn, so a given window stays at the end the user named on odd turns too,
    // while a window not given is taken from the path already reversed.
    path.place.reset();
    path.turns = MotionPath::Turns::kNone;
  }
  if (spec.start) path.start = ResolveWindow(*spec.start, pictureWidth, pictureHeight, displayAspect);
  if (spec.end) path.end = ResolveWindow(*spec.end, pictureWidth, pictureHeight, displayAspect);
  path.curve = spec.curve;
  return path;
}

}  // namespace dravik::show
