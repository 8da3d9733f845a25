#include "reduce.h"

#include <algorithm>
#include <cmath>
#include <new>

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

}  // namespace

ReduceAxis ReduceWeights(int from, int to) {
  ReduceAxis axis;
  axis.taps.resize(static_cast<size_t>(to));
  const double step = static_cast<double>(from) / to;
  const bool reduce = step > 1.0;
  const double scale = reduce ? step * kWiden : 1.0;
  const double radius = reduce ? kLobes * scale : 1.0;
  std::vector<double> raw;
  for (int j = 0; j < to; ++j) {
    const double centre = (j + 0.5) * step - 0.5;
    const long long lo = static_cast<long long>(std::ceil(centre - radius));
    const long long hi = static_cast<long long>(std::floor(centre + radius));
    const int first = static_cast<int>(std::clamp<long long>(lo, 0, from - 1));
    const int last = static_cast<int>(std::clamp<long long>(hi, 0, from - 1));
    raw.assign(static_cast<size_t>(last - first + 1), 0.0);
    double total = 0.0;
    for (long long i = lo; i <= hi; ++i) {
      const double d = (static_cast<double>(i) - centre) / scale;
      const double w = reduce ? Lanczos(d) : std::max(0.0, 1.0 - std::fabs(d));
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
  return axis;
}

namespace {

// Columns first, on whole source rows (the compiler vectorises that loop),
// then across the one filtered row: the scalar pass runs on the smaller
// number of rows. The column pass keeps 4 bits below the byte.
constexpr int kColumnShift = kReduceShift - 4;
constexpr int kRowShift = kReduceShift + 4;

void FilterColumns(const unsigned char* bgr, size_t rowBytes, const ReduceTaps& taps, const int16_t* weights,
                   int32_t* sums, int16_t* out) {
  std::fill(sums, sums + rowBytes, 1 << (kColumnShift - 1));
  // Two rows a step, in 16 x 16 -> 32-bit products (which SSE2 has).
  int k = 0;
  for (; k + 1 < taps.count; k += 2) {
    const int16_t w0 = weights[taps.offset + k];
    const int16_t w1 = weights[taps.offset + k + 1];
    const unsigned char* a = bgr + static_cast<size_t>(taps.first + k) * rowBytes;
    const unsigned char* b = a + rowBytes;
    for (size_t i = 0; i < rowBytes; ++i) {
      sums[i] += w0 * static_cast<int16_t>(a[i]) + w1 * static_cast<int16_t>(b[i]);
    }
  }
  if (k < taps.count) {
    const int16_t w = weights[taps.offset + k];
    const unsigned char* src = bgr + static_cast<size_t>(taps.first + k) * rowBytes;
    for (size_t i = 0; i < rowBytes; ++i) sums[i] += w * static_cast<int16_t>(src[i]);
  }
  for (size_t i = 0; i < rowBytes; ++i) out[i] = static_cast<int16_t>(sums[i] >> kColumnShift);
}

void FilterRow(const int16_t* row, const ReduceAxis& axis, unsigned char* out) {
  for (const ReduceTaps& taps : axis.taps) {
    const int16_t* w = axis.weights.data() + taps.offset;
    const int16_t* p = row + static_cast<size_t>(taps.first) * 3;
    int b = 1 << (kRowShift - 1);
    int g = b;
    int r = b;
    for (int k = 0; k < taps.count; ++k, p += 3) {
      b += w[k] * p[0];
      g += w[k] * p[1];
      r += w[k] * p[2];
    }
    out[0] = static_cast<unsigned char>(std::clamp(b >> kRowShift, 0, 255));
    out[1] = static_cast<unsigned char>(std::clamp(g >> kRowShift, 0, 255));
    out[2] = static_cast<unsigned char>(std::clamp(r >> kRowShift, 0, 255));
    out += 3;
  }
}

}  // namespace

bool ReducePicture(const unsigned char* bgr, int width, int height, unsigned char* out, int toWidth,
                   int toHeight) {
  try {
    const ReduceAxis across = ReduceWeights(width, toWidth);
    const ReduceAxis down = ReduceWeights(height, toHeight);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::vector<int32_t> sums(rowBytes);
    std::vector<int16_t> column(rowBytes);
    for (int y = 0; y < toHeight; ++y) {
      FilterColumns(bgr, rowBytes, down.taps[static_cast<size_t>(y)], down.weights.data(), sums.data(),
                    column.data());
      FilterRow(column.data(), across, out + static_cast<size_t>(y) * toWidth * 3);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace dravik::show
