#include "reduce.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "reduce_rows.h"

namespace dravik::show {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Lobes of the windowed sinc, and how far below the output's own limit its
// cutoff sits. Chosen by measuring 1-px black and white columns reduced by
// every factor from 1.3 to 8 against the overshoot on a hard edge:
//   Catmull-Rom or Mitchell at the reduction's scale: 95 / 69 levels of beat
//   (at 1.3 x), 5 even when widened by 1.3; the cubic B-spline is flat only
//   once it halves the contrast of detail at half the output's limit;
//   three lobes leave 3 levels of beat at any widening (their side lobes),
//   four lobes at the bare reduction 7 levels, widened by 1.2 still 3;
//   four lobes widened by 1.3: at most 1 level (rounding only), detail at
//   half the output's limit kept at full contrast, 7 % overshoot on an edge.
constexpr double kLobes = 4.0;
constexpr double kWiden = 1.3;

// sin(pi x) from + and * alone, so that the weights are the same bytes on
// every build whatever its maths library.
double SinPi(double x) {
  const double n = std::floor(x + 0.5);
  const double y = (x - n) * kPi;  // |y| <= pi / 2
  const double y2 = y * y;
  double term = y;
  double sum = y;
  for (int k = 1; k <= 8; ++k) {
    term *= -y2 / ((2.0 * k) * (2.0 * k + 1.0));
    sum += term;
  }
  const bool odd = std::fmod(n, 2.0) != 0.0;
  return odd ? -sum : sum;
}

double Lanczos(double x) {
  x = std::fabs(x);
  if (x >= kLobes) return 0.0;
  if (x < 1e-9) return 1.0;
  return kLobes * SinPi(x) * SinPi(x / kLobes) / (kPi * kPi * x * x);
}

// The kernel at |x| < kLobes from kTableSteps samples a unit, linearly
// interpolated: within 1e-6 of Lanczos, far below a weight's last bit.
constexpr int kTableSteps = 1024;
constexpr int kTableSize = static_cast<int>(kLobes) * kTableSteps + 2;

double TableLanczos(double x) {
  static const std::vector<double> table = [] {
    std::vector<double> t(kTableSize);
    for (int i = 0; i < kTableSize; ++i)
      t[static_cast<size_t>(i)] = Lanczos(static_cast<double>(i) / kTableSteps);
    return t;
  }();
  const double at = std::fabs(x) * kTableSteps;
  if (at >= kLobes * kTableSteps) return 0.0;
  const int i = static_cast<int>(at);
  const double f = at - i;
  const double a = table[static_cast<size_t>(i)];
  return a + (table[static_cast<size_t>(i) + 1] - a) * f;
}

// Fills axis with `count` outputs over `from` samples, output j centred on
// source position centreOf(j) (in sample indices), each tap weighed by
// kernel((i - centre) / scale) before the weights are normalised.
template <class Centre, class Kernel>
void FillAxis(int count, int from, double step, Centre centreOf, Kernel kernel, ReduceAxis& axis) {
  axis.taps.resize(static_cast<size_t>(count));
  axis.weights.clear();
  axis.widest = 0;
  const bool reduce = step > 1.0;
  const double scale = reduce ? step * kWiden : 1.0;
  const double radius = reduce ? kLobes * scale : 1.0;
  std::vector<double> raw;
  for (int j = 0; j < count; ++j) {
    const double centre = centreOf(j);
    const long long lo = static_cast<long long>(std::ceil(centre - radius));
    const long long hi = static_cast<long long>(std::floor(centre + radius));
    const int first = static_cast<int>(std::clamp<long long>(lo, 0, from - 1));
    const int last = static_cast<int>(std::clamp<long long>(hi, 0, from - 1));
    raw.assign(static_cast<size_t>(last - first + 1), 0.0);
    double total = 0.0;
    for (long long i = lo; i <= hi; ++i) {
      const double d = (static_cast<double>(i) - centre) / scale;
      const double w = reduce ? kernel(d) : std::max(0.0, 1.0 - std::fabs(d));
      // Samples past an edge repeat the edge.
      raw[static_cast<size_t>(std::clamp<long long>(i, first, last) - first)] += w;
      total += w;
    }
    ReduceTaps& taps = axis.taps[static_cast<size_t>(j)];
    taps.first = first;
    taps.count = last - first + 1;
    taps.offset = static_cast<int>(axis.weights.size());
    int sum = 0;
    size_t largest = 0;
    for (size_t k = 0; k < raw.size(); ++k) {
      const int w = static_cast<int>(std::lround(raw[k] / total * kReduceOne));
      axis.weights.push_back(static_cast<int16_t>(w));
      sum += w;
      if (raw[k] > raw[largest]) largest = k;
    }
    axis.weights[static_cast<size_t>(taps.offset) + largest] =
        static_cast<int16_t>(axis.weights[static_cast<size_t>(taps.offset) + largest] + kReduceOne - sum);
    axis.widest = std::max(axis.widest, taps.count);
  }
}

}  // namespace

ReduceAxis ReduceWeights(int from, int to) {
  ReduceAxis axis;
  const double step = static_cast<double>(from) / to;
  FillAxis(
      to, from, step, [step](int j) { return (j + 0.5) * step - 0.5; }, Lanczos, axis);
  return axis;
}

void ReduceWindowWeights(double start, double step, int count, int from, ReduceAxis& axis) {
  FillAxis(
      count, from, step, [start, step](int j) { return start + (j + 0.5) * step - 0.5; }, TableLanczos, axis);
}

// Columns first, on whole source rows, then across the one filtered row: the
// pixel pass runs on the smaller number of rows.
bool ReducePictureWith(const ReduceRows& rows, const unsigned char* bgr, int width, int height,
                       unsigned char* out, int toWidth, int toHeight) {
  try {
    const ReduceAxis across = ReduceWeights(width, toWidth);
    const ReduceAxis down = ReduceWeights(height, toHeight);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::vector<int16_t> column(rowBytes);
    // The column row counts its bytes in an int.
    constexpr size_t kChunk = size_t{1} << 24;
    for (int y = 0; y < toHeight; ++y) {
      const ReduceTaps& taps = down.taps[static_cast<size_t>(y)];
      const unsigned char* src = bgr + static_cast<size_t>(taps.first) * rowBytes;
      for (size_t x = 0; x < rowBytes; x += kChunk) {
        rows.columns(src + x, rowBytes, down.weights.data() + taps.offset, taps.count,
                     static_cast<int>(std::min(kChunk, rowBytes - x)), column.data() + x);
      }
      rows.pixels(column.data(), width, across.taps.data(), across.weights.data(), toWidth,
                  out + static_cast<size_t>(y) * toWidth * 3);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool ReducePicture(const unsigned char* bgr, int width, int height, unsigned char* out, int toWidth,
                   int toHeight) {
  return ReducePictureWith(ActiveReduceRows(), bgr, width, height, out, toWidth, toHeight);
}

}  // namespace dravik::show
