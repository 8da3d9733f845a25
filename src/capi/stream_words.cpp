// A stream's rate and sample aspect from the words a user gives them, one
// meaning for every door: the command line and the Python package both ask
// here.
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>

#include "capi/guard.h"
#include "dravik_c.h"

namespace dravik::capi {
namespace {

constexpr int64_t kMaxFps = 1000;
// Rate numerators stay at or below this (frame counts are exact in 64 bits).
constexpr int64_t kMaxRateNumerator = 1000000;
// How far a decimal rate may be from N x 1000/1001 and still mean it.
constexpr double kFilmRateSlack = 0.005;
constexpr int64_t kMaxAspectTerm = 65535;  // what the header line has room for

struct Ratio {
  int64_t num;
  int64_t den;
};

Ratio Reduced(Ratio r) {
  const int64_t divisor = std::gcd(r.num, r.den);
  return divisor > 1 ? Ratio{r.num / divisor, r.den / divisor} : r;
}

// A positive integer of at most nine digits.
std::optional<int64_t> PositiveInteger(const char* begin, const char* end) {
  if (begin == end || end - begin > 9) return std::nullopt;
  int64_t value = 0;
  for (const char* c = begin; c != end; ++c) {
    if (*c < '0' || *c > '9') return std::nullopt;
    value = value * 10 + (*c - '0');
  }
  if (value <= 0) return std::nullopt;
  return value;
}

// "23.976", "24", "12.5" as an exact fraction, three decimals at most.
std::optional<Ratio> DecimalRate(const char* text) {
  int64_t num = 0, den = 1;
  bool seenPoint = false, seenDigit = false;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '.' && !seenPoint) {
      seenPoint = true;
    } else if (*c >= '0' && *c <= '9' && num <= kMaxFps * 1000) {
      seenDigit = true;
      num = num * 10 + (*c - '0');
      if (seenPoint && (den *= 10) > 1000) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (!seenDigit) return std::nullopt;
  return Ratio{num, den};
}

// An exact rate: "30000/1001" as it is; a decimal as written, except that
// one within a little of N x 1000/1001 (23.976, 59.94) is that film rate.
std::optional<Ratio> FrameRate(const char* text) {
  std::optional<Ratio> rate;
  const char* slash = text;
  while (*slash != '\0' && *slash != '/') ++slash;
  if (*slash == '/') {
    const char* end = slash + 1;
    while (*end != '\0') ++end;
    auto num = PositiveInteger(text, slash);
    auto den = PositiveInteger(slash + 1, end);
    if (num && den) rate = Ratio{*num, *den};
  } else if ((rate = DecimalRate(text)) && rate->den > 1) {
    const double fps = static_cast<double>(rate->num) / rate->den;
    // N = 0 is no rate, and N a multiple of 1001 a whole number, not a film rate.
    const int64_t film = std::llround(fps * 1.001);
    if (film > 0 && film % 1001 != 0 && std::fabs(fps - film / 1.001) < kFilmRateSlack) {
      rate = Ratio{film * 1000, 1001};
    }
  }
  if (rate) rate = Reduced(*rate);
  if (!rate || rate->num == 0 || rate->num > kMaxFps * rate->den || rate->num > kMaxRateNumerator) {
    return std::nullopt;
  }
  return rate;
}

// DVD's values for DVD frames at 4:3 and 16:9, else the display aspect
// spread over the frame, reduced, its terms at most 65535.
Ratio SampleAspect(int64_t displayWidth, int64_t displayHeight, int64_t width, int64_t height) {
  const bool dvdWidth = width == 720 || width == 704;
  const bool wide = displayWidth * 9 == displayHeight * 16;
  const bool standard = displayWidth * 3 == displayHeight * 4;
  if (dvdWidth && (wide || standard)) {
    if (height == 480) return wide ? Ratio{40, 33} : Ratio{10, 11};
    if (height == 576) return wide ? Ratio{118, 81} : Ratio{59, 54};
  }
  Ratio ratio = Reduced({displayWidth * height, displayHeight * width});
  while (ratio.num > kMaxAspectTerm || ratio.den > kMaxAspectTerm) {
    ratio = Reduced({(ratio.num + 1) / 2, (ratio.den + 1) / 2});
  }
  return ratio;
}

}  // namespace
}  // namespace dravik::capi

extern "C" {

DRAVIK_C_API int32_t DRAVIK_CALL dravik_stream_format_fill(dravik_stream_format* format, const char* fps,
                                                           int32_t display_width, int32_t display_height) {
  if (format == nullptr) return DRAVIK_ERROR_ARGUMENT;
  return dravik::capi::GuardedCode([&]() -> int32_t {
    using dravik::capi::Ratio;
    std::optional<Ratio> rate;
    if (fps != nullptr && !(rate = dravik::capi::FrameRate(fps))) return DRAVIK_ERROR_REFUSED;
    const bool aspect = display_width != 0 || display_height != 0;
    // The frame as the opening makes it: the width rounded up to 4.
    const int64_t width = (int64_t{format->width} + 3) / 4 * 4;
    if (aspect && (display_width <= 0 || display_height <= 0 || width <= 0 || format->height <= 0)) {
      return DRAVIK_ERROR_REFUSED;
    }
    if (rate) {
      format->rate_numerator = static_cast<int32_t>(rate->num);
      format->rate_denominator = static_cast<int32_t>(rate->den);
    }
    if (aspect) {
      const Ratio sample = dravik::capi::SampleAspect(display_width, display_height, width, format->height);
      format->aspect_numerator = static_cast<int32_t>(sample.num);
      format->aspect_denominator = static_cast<int32_t>(sample.den);
    }
    return DRAVIK_OK;
  });
}

}  // extern "C"
