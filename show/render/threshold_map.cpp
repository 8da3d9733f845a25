// The threshold maps of the named shapes and of grey pictures.
//
// A shape is a function f of the pixel centre; shapes whose area does not
// grow evenly with f are timed by area: t is the share of the frame's pixels
// with a smaller f (a histogram of f, read between its bins). Every number
// that decides a threshold comes from +, -, x, / and square roots, so both
// builds make the same map.
#include "threshold_map.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace dravik::show::render {
namespace {

// Gives the pixels of a frame their thresholds and turns a transition's progress into blend
// weights. ShapeMap takes thresholds from a shape's field, directly or through ByArea, or from
// hashed pixel numbers; LumaMap takes them from a resampled grey picture. Both end in MakeBlocks,
// which stores for each run of up to kMaskBlock pixels a band: how far the position travels while
// a pixel goes from weight 0 to full. ThresholdMap::Position turns step k of n into a position,
// and MaskWeight compares that with a threshold.
constexpr uint64_t kMaxPixels = (uint64_t{1} << 30) / 3;
constexpr int kHistogramBins = 4096;
// The widest band that needs no shift; its start and the thresholds are kept in 16-bit fields.
constexpr int kWidestBand = 32768;
// A pixel's own ramp is at most this (near a sweep's centre it is wider).
constexpr double kMostPixelRamp = kThresholdTop / 8.0;

void CheckSize(const FrameGeometry& frame) {
  // The signs are checked first, so the casts are exact and the 64-bit product cannot wrap.
  if (frame.width <= 0 || frame.height <= 0 ||
      static_cast<uint64_t>(frame.width) * static_cast<uint64_t>(frame.height) > kMaxPixels) {
    throw RenderError("The frame size cannot be used for a transition.");
  }
}

// A value in [0, 1) from a seed and an index: the same on every build.
uint64_t Mix(uint64_t x) {
  // This is the SplitMix64 step. Unsigned arithmetic wraps in a defined way, and the caller
  // reduces the 64-bit result to its own range.
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Four quarter turns from twelve o'clock, clockwise, growing with the angle
// (not in proportion to it: timing by area makes that up).
double QuarterTurns(double x, double y) {
  // Dividing by |x| + |y| avoids trigonometry. y grows downwards, so x = 1, y = -1 is halfway to
  // three o'clock and gives 0.5. The centre itself has no angle and gets 0.
  const double sum = std::fabs(x) + std::fabs(y);
  if (sum == 0) return 0;
  if (x >= 0 && y < 0) return x / sum;       // up to three o'clock
  if (x > 0 && y >= 0) return 1 + y / sum;   // to six
  if (x <= 0 && y > 0) return 2 + -x / sum;  // to nine
  return 3 + -y / sum;                       // back to twelve
}

double TurnDifference(double a, double b) {
  // The turns form a circle of length 4: 3.9 and 0.1 differ by 0.2, not 3.8.
  double d = std::fabs(a - b);
  return std::min(d, 4 - d);
}

// f and the change of f across the pixel (|df/dx| + |df/dy| over one pixel)
// for every pixel, top row first.
struct Field {
  std::vector<float> f;
  // In units of f here; ByArea or ShapeMap converts it to threshold units.
  std::vector<float> footprint;
  // When false, f is used as the threshold directly and must run from 0 to 1.
  bool byArea = false;
};

Field ShapeField(MaskShape shape, const FrameGeometry& frame, int bands) {
  const int w = frame.width;
  const int h = frame.height;
  const size_t count = static_cast<size_t>(w) * h;
  Field field;
  field.f.resize(count);
  field.footprint.resize(count);
  // Horizontal distances are multiplied by the aspect, so circles and clock angles look right with
  // pixels that are not square. A useless aspect counts as 1.
  const double a = frame.pixelAspect > 0 && std::isfinite(frame.pixelAspect) ? frame.pixelAspect : 1.0;
  const double cx = w / 2.0;
  const double cy = h / 2.0;
  // Slats and squares have whole pixels, so their borders fall between pixels.
  const int slats = std::max(1, bands);
  const int side = std::max(2, static_cast<int>(std::lround(h / 6.0)));
  // Rounded borders that start at 0 and end at length: 10 pixels in 4 parts give 0, 3, 5, 8, 10.
  auto edge = [](int i, int parts, int length) {
    return static_cast<int>((static_cast<int64_t>(i) * length + parts / 2) / parts);
  };
  std::vector<int> slatOf(static_cast<size_t>(std::max(w, h)));
  const bool blindsRows = shape == MaskShape::kBlindsHorizontal;
  if (shape == MaskShape::kBlindsHorizontal || shape == MaskShape::kBlindsVertical) {
    const int length = blindsRows ? h : w;
    // No more slats than pixels, so a slat has at least one pixel and the division by its size
    // below is sound.
    const int parts = std::min(slats, length);
    for (int i = 0; i < parts; ++i) {
      for (int p = edge(i, parts, length); p < edge(i + 1, parts, length); ++p)
        slatOf[static_cast<size_t>(p)] = i;
    }
  }
  field.byArea = shape == MaskShape::kWipeTopLeft || shape == MaskShape::kWipeTopRight ||
                 shape == MaskShape::kWipeBottomLeft || shape == MaskShape::kWipeBottomRight ||
                 shape == MaskShape::kCircleOpen || shape == MaskShape::kCircleClose ||
                 shape == MaskShape::kRectOpen || shape == MaskShape::kRectClose ||
                 shape == MaskShape::kClock || shape == MaskShape::kClockCounter ||
                 shape == MaskShape::kChecker;

  // f at any point of the frame, not just at pixel centres, so that the slope of straight shapes
  // can be measured by differences.
  auto value = [&](double u, double v) -> double {
    switch (shape) {
      case MaskShape::kWipeRight:
        return u / w;
      case MaskShape::kWipeLeft:
        return 1 - u / w;
      case MaskShape::kWipeDown:
        return v / h;
      case MaskShape::kWipeUp:
        return 1 - v / h;
      case MaskShape::kWipeBottomRight:
        return u / w + v / h;
      case MaskShape::kWipeTopLeft:
        return 2 - u / w - v / h;
      case MaskShape::kWipeTopRight:
        return u / w + 1 - v / h;
      case MaskShape::kWipeBottomLeft:
        return 1 - u / w + v / h;
      case MaskShape::kBarnOpenVertical:
        return std::fabs(u - cx) / cx;
      case MaskShape::kBarnCloseVertical:
        return 1 - std::fabs(u - cx) / cx;
      case MaskShape::kBarnOpenHorizontal:
        return std::fabs(v - cy) / cy;
      case MaskShape::kBarnCloseHorizontal:
        return 1 - std::fabs(v - cy) / cy;
      case MaskShape::kCircleOpen:
      case MaskShape::kCircleClose: {
        const double x = (u - cx) * a;
        const double y = v - cy;
        const double r = std::sqrt(x * x + y * y);
        return shape == MaskShape::kCircleOpen ? r : -r;
      }
      case MaskShape::kRectOpen:
      case MaskShape::kRectClose: {
        const double r = std::max(std::fabs(u - cx) / cx, std::fabs(v - cy) / cy);
        return shape == MaskShape::kRectOpen ? r : -r;
      }
      default:
        return 0;
    }
  };

  // Off the middle, where barn doors fold.
  const double qx = w / 4.0;
  const double qy = h / 4.0;
  // A difference over one pixel in each direction. For a plain wipe to the right it comes to 1 /
  // w.
  const double straightFootprint = std::fabs(value(qx + 0.5, qy) - value(qx - 0.5, qy)) +
                                   std::fabs(value(qx, qy + 0.5) - value(qx, qy - 0.5));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      const double u = x + 0.5;
      const double v = y + 0.5;
      double f = 0;
      double fp = 0;
      switch (shape) {
        case MaskShape::kBlindsHorizontal:
        case MaskShape::kBlindsVertical: {
          const int p = blindsRows ? y : x;
          const int length = blindsRows ? h : w;
          const int parts = std::min(slats, length);
          const int s = slatOf[static_cast<size_t>(p)];
          const int first = edge(s, parts, length);
          const int size = edge(s + 1, parts, length) - first;
          // f restarts in each slat: four pixels get 0.125, 0.375, 0.625 and 0.875, with a step of
          // 0.25.
          f = (p - first + 0.5) / size;
          fp = 1.0 / size;
          break;
        }
        case MaskShape::kChecker: {
          const int i0 = x / side;
          const int j0 = y / side;
          // The last column of squares may be cut off by the frame; its ramp is squeezed into the
          // width that is left.
          const int squareWidth = std::min(side, w - i0 * side);
          // Even squares take the lower half of the range and odd ones the upper half, so the odd
          // ones start when the even ones are done.
          f = (((i0 + j0) & 1) + (x - i0 * side + 0.5) / squareWidth) / 2;
          fp = 0.5 / squareWidth;
          break;
        }
        case MaskShape::kClock:
        case MaskShape::kClockCounter: {
          // Across the seam at twelve o'clock the turns wrap, not jump.
          const double sign = shape == MaskShape::kClock ? 1 : -1;
          const double sx = (u - cx) * a;
          const double sy = v - cy;
          // Mirroring x makes the same function run counter-clockwise.
          auto turns = [&](double px, double py) { return QuarterTurns(sign * px, py); };
          f = turns(sx, sy);
          // A pixel is a units wide after the scaling, hence a / 2 to each side across and 0.5 up
          // and down.
          fp = TurnDifference(turns(sx + a / 2, sy), turns(sx - a / 2, sy)) +
               TurnDifference(turns(sx, sy + 0.5), turns(sx, sy - 0.5));
          break;
        }
        case MaskShape::kCircleOpen:
        case MaskShape::kCircleClose: {
          const double sx = (u - cx) * a;
          const double sy = v - cy;
          const double r = std::sqrt(sx * sx + sy * sy);
          f = shape == MaskShape::kCircleOpen ? r : -r;
          // The slope of the distance along both axes. In a frame with odd sides the middle pixel
          // has r = 0, where the quotient does not exist, and takes a + 1.
          fp = r > 0 ? (a * std::fabs(sx) + std::fabs(sy)) / r : a + 1;
          break;
        }
        case MaskShape::kRectOpen:
        case MaskShape::kRectClose: {
          const double across = std::fabs(u - cx) / cx;
          const double down = std::fabs(v - cy) / cy;
          f = shape == MaskShape::kRectOpen ? std::max(across, down) : -std::max(across, down);
          // Only the larger of the two distances decides f, so only its axis adds to the slope.
          fp = across >= down ? 1 / cx : 1 / cy;
          break;
        }
        default:
          // Straight edges: f changes alike everywhere.
          f = value(u, v);
          fp = straightFootprint;
          break;
      }
      field.f[i] = static_cast<float>(f);
      field.footprint[i] = static_cast<float>(fp);
    }
  }
  return field;
}

// Thresholds from f by area, and the footprints in threshold units.
void ByArea(Field& field, std::vector<uint16_t>& t, std::vector<float>& footprint) {
  const size_t count = field.f.size();
  // Needs at least one pixel, which NewMap has ensured.
  float low = field.f[0];
  float high = field.f[0];
  double footprintSum = 0;
  for (size_t i = 0; i < count; ++i) {
    low = std::min(low, field.f[i]);
    high = std::max(high, field.f[i]);
    // The cap keeps a few steep pixels, such as those at a clock's centre, from swelling the mean
    // that sets the smoothing reach.
    footprintSum += std::min<double>(field.footprint[i], 1.0);
  }
  const double span = static_cast<double>(high) - low;
  // With one value of f everywhere there is no order to time by, and binWidth would be 0. All
  // pixels then share the middle threshold.
  if (!(span > 0)) {
    std::fill(t.begin(), t.end(), static_cast<uint16_t>(kThresholdTop / 2));
    std::fill(footprint.begin(), footprint.end(), 1.0f);
    return;
  }
  const double binWidth = span / kHistogramBins;
  auto binOf = [&](double f, double& fraction) {
    const double position = (f - low) / binWidth;
    int bin = static_cast<int>(position);
    // The largest f falls at position kHistogramBins; it goes into the last bin with fraction 1.
    bin = std::clamp(bin, 0, kHistogramBins - 1);
    fraction = std::clamp(position - bin, 0.0, 1.0);
    return bin;
  };
  std::vector<double> cdf(kHistogramBins + 1, 0);
  for (size_t i = 0; i < count; ++i) {
    double fraction;
    // Counting one place higher makes cdf[k], once summed, the share of pixels in the bins below
    // k, from cdf[0] = 0 to 1 at the end.
    cdf[static_cast<size_t>(binOf(field.f[i], fraction)) + 1] += 1;
  }
  for (int k = 0; k < kHistogramBins; ++k) cdf[k + 1] += cdf[k];
  for (double& c : cdf) c /= static_cast<double>(count);
  // The density over a few pixels' worth of f, so that a field of few
  // distinct values gives a smooth one.
  const double meanFootprint = footprintSum / static_cast<double>(count);
  // Bins to look at on either side: two mean footprints, but at least one bin.
  const int reach = std::max(1, static_cast<int>(std::ceil(2 * meanFootprint / binWidth)));
  for (size_t i = 0; i < count; ++i) {
    double fraction;
    const int bin = binOf(field.f[i], fraction);
    // Reads between the bin's ends: shares 0.20 and 0.24 with fraction 0.25 give 0.21.
    const double share = cdf[bin] + (cdf[bin + 1] - cdf[bin]) * fraction;
    t[i] = static_cast<uint16_t>(share * kThresholdTop + 0.5);
    const int from = std::max(0, bin - reach);
    const int to = std::min(kHistogramBins, bin + reach + 1);
    // The window is cut at the ends of the histogram, so the division uses the bins it really has.
    const double density = (cdf[to] - cdf[from]) / ((to - from) * binWidth);
    // Share per unit of f times f per pixel gives share per pixel, here scaled to thresholds.
    footprint[i] = static_cast<float>(density * field.footprint[i] * kThresholdTop);
  }
}

// The blocks of a map whose pixel ramps are footprint (threshold units, per
// pixel; empty: `band` for every pixel) widened by `widen`.
void MakeBlocks(ThresholdMap& map, const std::vector<float>& footprint, double band, double widen) {
  // Blocks start anew in each row, and the last one of a row may be short.
  const int perRow = map.BlocksPerRow();
  map.blocks.resize(static_cast<size_t>(perRow) * map.height);
  // The bands are held back for a second pass, because a block's lag depends on the widest band of
  // the whole map.
  std::vector<int> bands(map.blocks.size());
  int widest = 1;
  for (int y = 0; y < map.height; ++y) {
    for (int k = 0; k < perRow; ++k) {
      const int x0 = k * kMaskBlock;
      const int x1 = std::min(map.width, x0 + kMaskBlock);
      MaskBlock& block = map.blocks[static_cast<size_t>(y) * perRow + k];
      uint16_t low = 0xFFFF;
      uint16_t high = 0;
      double ramp = band;
      for (int x = x0; x < x1; ++x) {
        const size_t i = static_cast<size_t>(y) * map.width + x;
        low = std::min(low, map.t[i]);
        high = std::max(high, map.t[i]);
        // The steepest pixel sets the band of its block, up to the cap.
        if (!footprint.empty()) ramp = std::max<double>(ramp, std::min<double>(footprint[i], kMostPixelRamp));
      }
      block.low = low;
      block.high = high;
      // At least 1, so the loop that finds the shift ends and the division has a divisor.
      const int b =
          static_cast<int>(std::clamp(std::lround(std::max(ramp, 1.0) * widen), 1l, long{kWidestBand}));
      bands[static_cast<size_t>(y) * perRow + k] = b;
      widest = std::max(widest, b);
    }
  }
  for (size_t i = 0; i < map.blocks.size(); ++i) {
    MaskBlock& block = map.blocks[i];
    const int b = bands[i];
    int shift = 0;
    while ((b << shift) < 32768) ++shift;
    block.band = static_cast<uint16_t>(b);
    block.shift = static_cast<uint16_t>(shift);
    // The shift brings the band to 32768 or more: b = 100 needs 9 and becomes 51200. The quotient
    // then fits 16 bits as long as kThresholdTop is below 32768. Rounding down keeps a full band
    // from exceeding kThresholdTop.
    block.multiplier = static_cast<uint16_t>((int64_t{kThresholdTop} << 16) / (int64_t{b} << shift));
    // Centres narrow bands within the widest: with 300 and 100 the narrow block starts 100 later
    // and is done 100 earlier.
    block.lag = static_cast<uint16_t>((widest - b) / 2);
  }
  // At this position even the highest threshold is a full band behind, whatever the block's lag.
  map.range = kThresholdTop + widest;
}

ThresholdMap NewMap(const FrameGeometry& frame) {
  // The size is checked before memory is asked for. Blocks and range are left to MakeBlocks.
  CheckSize(frame);
  ThresholdMap map;
  map.width = frame.width;
  map.height = frame.height;
  map.t.resize(static_cast<size_t>(frame.width) * frame.height);
  return map;
}

double UsableSoftness(double softness) {
  // Infinity counts as no softness, just like NaN, rather than as the most.
  return std::isfinite(softness) ? std::clamp(softness, 0.0, 1.0) : 0.0;
}

}  // namespace

int ThresholdMap::Position(int k, int n) const {
  if (n <= 0) return 0;
  // Rounds to nearest in 64 bits. k = 0 gives 0 and k = n gives range exactly, so a transition
  // starts and ends clean; range 1000 in 3 steps gives 333, 667, 1000.
  return static_cast<int>((static_cast<int64_t>(range) * k + n / 2) / n);
}

int MaskWeight(const MaskBlock& block, uint16_t t, int position, bool smooth) {
  // The vector rows repeat these steps in 16 bits, so a change here must be made there too.
  const int shifted = std::max(position - block.lag, 0);
  // Progress past the threshold, from 0 to the band. With a band of 100, a threshold of 500 and no
  // lag, position 550 gives d = 50, half of the ramp.
  const uint32_t d = static_cast<uint32_t>(std::min(std::max(shifted - t, 0), static_cast<int>(block.band)));
  const uint32_t x = ((d << block.shift) * block.multiplier) >> 16;
  if (!smooth) return static_cast<int>((x + 64) >> 7);
  const uint32_t x2 = (x * x) >> 16;
  // A smoothstep, 3x² - 2x³, in integers: x = 8192, a quarter, gives x2 = 1024, s4 = 640 and a
  // weight of 40.
  const uint32_t s4 = (x2 * (49152 - x)) >> 16;
  return static_cast<int>((s4 + 8) >> 4);
}

ThresholdMap ShapeMap(MaskShape shape, const FrameGeometry& frame, double softness, uint32_t seed,
                      int bands) {
  try {
    ThresholdMap map = NewMap(frame);
    softness = UsableSoftness(softness);
    // Softness is a share of the frame's width, so 0.1 of 1920 makes an edge 192 pixels wide.
    const double softPixels = softness * frame.width;
    map.smooth = softPixels > 1;
    if (shape == MaskShape::kDissolve) {
      for (size_t i = 0; i < map.t.size(); ++i) {
        // The pixel count stays far below 2^32, so the index never reaches the seed's bits. The
        // remainder includes kThresholdTop itself.
        map.t[i] = static_cast<uint16_t>(Mix((uint64_t{seed} << 32) ^ i) % (kThresholdTop + 1));
      }
      // Neighbours have unrelated thresholds here, so softness widens the ramp in time, alike for
      // all pixels.
      MakeBlocks(map, {}, softness * kThresholdTop, 1.0);
      return map;
    }
    Field field = ShapeField(shape, frame, bands);
    std::vector<float> footprint(map.t.size());
    if (field.byArea) {
      ByArea(field, map.t, footprint);
    } else {
      for (size_t i = 0; i < map.t.size(); ++i) {
        map.t[i] = static_cast<uint16_t>(std::clamp<double>(field.f[i], 0.0, 1.0) * kThresholdTop + 0.5);
        footprint[i] = field.footprint[i] * kThresholdTop;
      }
    }
    // One pixel's ramp times the edge width in pixels. At no softness the factor is 1, leaving an
    // edge about a pixel wide.
    MakeBlocks(map, footprint, 1.0, std::max(1.0, softPixels));
    return map;
  } catch (const std::bad_alloc&) {
    throw RenderError("Not enough memory for a transition.");
  }
}

ThresholdMap LumaMap(const std::vector<uint16_t>& grey, int greyWidth, int greyHeight, bool invert,
                     const FrameGeometry& frame, double softness) {
  // A vector larger than the stated size is accepted; the extra values are not read.
  if (greyWidth <= 0 || greyHeight <= 0 ||
      grey.size() < static_cast<size_t>(greyWidth) * static_cast<size_t>(greyHeight)) {
    throw RenderError("The luma map has no pixels.");
  }
  try {
    ThresholdMap map = NewMap(frame);
    softness = UsableSoftness(softness);
    map.smooth = softness * frame.width > 1;
    // Pixel centres aligned, positions in 1/65536 of a map pixel.
    auto axis = [](int out, int in, std::vector<int>& index, std::vector<int>& weight) {
      index.resize(static_cast<size_t>(out));
      weight.resize(static_cast<size_t>(out));
      for (int i = 0; i < out; ++i) {
        // Enlarging 2 pixels to 4 gives -0.25, 0.25, 0.75 and 1.25 map pixels; the clamp below
        // turns the outer two into 0 and 1.
        int64_t p = ((2 * int64_t{i} + 1) * in * 32768) / out - 32768;
        p = std::clamp<int64_t>(p, 0, (int64_t{in} - 1) << 16);
        index[static_cast<size_t>(i)] = static_cast<int>(p >> 16);
        weight[static_cast<size_t>(i)] = static_cast<int>(p & 0xFFFF);
      }
    };
    std::vector<int> xi, xw, yi, yw;
    axis(frame.width, greyWidth, xi, xw);
    axis(frame.height, greyHeight, yi, yw);
    for (int y = 0; y < frame.height; ++y) {
      const int y0 = yi[static_cast<size_t>(y)];
      // On the last row the second neighbour is the row itself, which keeps the read inside the
      // picture.
      const int y1 = std::min(y0 + 1, greyHeight - 1);
      const int64_t fy = yw[static_cast<size_t>(y)];
      for (int x = 0; x < frame.width; ++x) {
        const int x0 = xi[static_cast<size_t>(x)];
        const int x1 = std::min(x0 + 1, greyWidth - 1);
        const int64_t fx = xw[static_cast<size_t>(x)];
        auto at = [&](int gx, int gy) { return int64_t{grey[static_cast<size_t>(gy) * greyWidth + gx]}; };
        const int64_t top = at(x0, y0) * (65536 - fx) + at(x1, y0) * fx;
        const int64_t bottom = at(x0, y1) * (65536 - fx) + at(x1, y1) * fx;
        // Each direction's weights add up to 65536, so the sum is scaled by 2^32; half of that is
        // added to round. The sum stays below 2^48.
        const int64_t v = (top * (65536 - fy) + bottom * fy + (int64_t{1} << 31)) >> 32;  // 0..65535
        // Rounds to nearest, and 65535 becomes exactly kThresholdTop.
        int64_t t = (v * kThresholdTop + 32767) / 65535;
        if (invert) t = kThresholdTop - t;
        map.t[static_cast<size_t>(y) * frame.width + x] = static_cast<uint16_t>(t);
      }
    }
    // A pixel's ramp is the map's typical step between neighbours.
    std::vector<uint32_t> steps;
    steps.reserve(map.t.size());
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const size_t i = static_cast<size_t>(y) * frame.width + x;
        const int right = x + 1 < frame.width ? map.t[i + 1] : map.t[i];
        const int left = x > 0 ? map.t[i - 1] : map.t[i];
        const int below = y + 1 < frame.height ? map.t[i + frame.width] : map.t[i];
        const int above = y > 0 ? map.t[i - frame.width] : map.t[i];
        // Inside the frame the neighbours are two pixels apart, so their difference is halved; at
        // a border it spans one pixel and is not.
        const int across =
            (x > 0 && x + 1 < frame.width) ? std::abs(right - left) / 2 : std::abs(right - left);
        const int down =
            (y > 0 && y + 1 < frame.height) ? std::abs(below - above) / 2 : std::abs(below - above);
        steps.push_back(static_cast<uint32_t>(across + down));
      }
    }
    // Finds the median without a full sort. Unlike a mean, it is hardly moved by a few sharp edges
    // in the picture.
    std::nth_element(steps.begin(), steps.begin() + static_cast<ptrdiff_t>(steps.size() / 2), steps.end());
    const double typical = std::max<double>(1, steps[steps.size() / 2]);
    // The same band for all blocks, so their lag is 0. Softness counts only where it is wider than
    // the typical step.
    MakeBlocks(map, {}, std::max(typical, softness * kThresholdTop), 1.0);
    return map;
  } catch (const std::bad_alloc&) {
    throw RenderError("Not enough memory for a transition.");
  }
}

}  // namespace dravik::show::render
