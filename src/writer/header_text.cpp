/*
 * Builds the YUV4MPEG2 header line from frame size, rate and scan order and, for a whole stream
 * format, aspect and chroma. RateNumerator turns a rate into the thousandths that RateHeader
 * prints, so it has to succeed first. StreamHeader checks its format; the other two builders print
 * what they are given.
 */
#include "writer/header_text.h"

#include <cmath>
#include <cstdio>

namespace dravik::writer {

HeaderText FixedRateHeader(int width, int height, bool pal, bool interlaced, bool bottomFieldFirst) {
  const char* rate = pal ? "25000:1000" : "30000:1001";
  // bottomFieldFirst counts only when interlaced is set.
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

bool StreamHeader(int width, const DravikStreamFormat& format, HeaderText* header) {
  static const char kScan[] = {'p', 't', 'b'};
  // An aspect of 0:0 means unknown and passes; one zero alone, such as 0:1, is refused below.
  bool aspectKnown = format.aspectNumerator != 0 || format.aspectDenominator != 0;
  if (format.rateNumerator <= 0 || format.rateDenominator <= 0) return false;
  if (aspectKnown && (format.aspectNumerator <= 0 || format.aspectDenominator <= 0)) return false;
  // Has to come before the snprintf, where this value indexes the three entries of kScan.
  if (format.interlacing < kDravikProgressive || format.interlacing > kDravikBottomFieldFirst) return false;
  if (format.chromaSiting != kDravikChromaUnstated && format.chromaSiting != kDravikChroma420Jpeg) {
    return false;
  }
  const char* chroma = format.chromaSiting == kDravikChroma420Jpeg ? " C420jpeg" : "";
  int length =
      std::snprintf(header->text, sizeof header->text, "YUV4MPEG2 W%d H%d F%d:%d I%c A%d:%d%s\n", width,
                    format.height, format.rateNumerator, format.rateDenominator, kScan[format.interlacing],
                    format.aspectNumerator, format.aspectDenominator, chroma);
  // snprintf returns the length the full line needs, so 80 or more means it was cut; 79 still fits
  // beside the terminator.
  if (length < 0 || length >= static_cast<int>(sizeof header->text)) return false;
  header->length = length;
  return true;
}

bool RateNumerator(double framesPerSecond, int* numerator) {
  if (std::isnan(framesPerSecond) || framesPerSecond < 0) return false;
  double scaled = framesPerSecond * 1000 + 0.5;
  // 29.97 gives 29970.5, stored as 29970. From 2^31 up, infinity included, the cast to int would
  // be undefined.
  if (!(scaled < 2147483648.0)) return false;
  *numerator = static_cast<int>(scaled);
  return true;
}

}  // namespace dravik::writer
