#include "writer/header_text.h"

#include <cmath>
#include <cstdio>

namespace dravik::writer {

HeaderText FixedRateHeader(int width, int height, bool pal, bool interlaced, bool bottomFieldFirst) {
  const char* rate = pal ? "25000:1000" : "30000:1001";
  char scan = !interlaced ? 'p' : bottomFieldFirst ? 'b' : 't';
  HeaderText header;
  header.length = std::snprintf(header.text, sizeof header.text, "YUV4MPEG2 W%d H%d F%s I%c A0:0\n", width,
                                height, rate, scan);
  return header;
}

HeaderText RateHeader(int width, int height, int rateNumerator) {
  char rate[24];
  std::snprintf(rate, sizeof rate, "%d:%d", rateNumerator, 1000);
  HeaderText header;
  header.length =
      std::snprintf(header.text, sizeof header.text, "YUV4MPEG2 W%d H%d F%s Ip A0:0\n", width, height, rate);
  return header;
}

bool RateNumerator(double framesPerSecond, int* numerator) {
  if (std::isnan(framesPerSecond) || framesPerSecond < 0) return false;
  double scaled = framesPerSecond * 1000 + 0.5;
  if (!(scaled < 2147483648.0)) return false;
  *numerator = static_cast<int>(scaled);
  return true;
}

}  // namespace dravik::writer
