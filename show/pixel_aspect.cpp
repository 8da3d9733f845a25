#include "pixel_aspect.h"

#include <cstdint>
#include <numeric>

namespace dravik::show {
namespace {

constexpr int64_t kMaxTerm = 65535;  // what the header line has room for

struct Ratio {
  int64_t num;
  int64_t den;
};

Ratio Reduced(Ratio r) {
  const int64_t divisor = std::gcd(r.num, r.den);
  return {r.num / divisor, r.den / divisor};
}

}  // namespace

SampleAspect SampleAspectFor(long displayWidth, long displayHeight, Size frame) {
  const bool dvdWidth = frame.width == 720 || frame.width == 704;
  const bool wide = int64_t{displayWidth} * 9 == int64_t{displayHeight} * 16;
  const bool standard = int64_t{displayWidth} * 3 == int64_t{displayHeight} * 4;
  if (dvdWidth && (wide || standard)) {
    if (frame.height == 480) return wide ? SampleAspect{40, 33} : SampleAspect{10, 11};
    if (frame.height == 576) return wide ? SampleAspect{118, 81} : SampleAspect{59, 54};
  }
  Ratio ratio = Reduced({int64_t{displayWidth} * frame.height, int64_t{displayHeight} * frame.width});
  while (ratio.num > kMaxTerm || ratio.den > kMaxTerm)
    ratio = Reduced({(ratio.num + 1) / 2, (ratio.den + 1) / 2});
  return {static_cast<int>(ratio.num), static_cast<int>(ratio.den)};
}

double PixelAspect(SampleAspect aspect) {
  if (aspect.num <= 0 || aspect.den <= 0) return 1.0;
  return static_cast<double>(aspect.num) / aspect.den;
}

}  // namespace dravik::show
