// The stream header line.
#ifndef DRAVIK_WRITER_HEADER_TEXT_H
#define DRAVIK_WRITER_HEADER_TEXT_H

#include "Dravik.h"

namespace dravik::writer {

struct HeaderText {
  char text[80];
  int length;
};

// 30000/1001 or 25 frames per second, progressive, or interlaced with the
// top ('t') or bottom ('b') field first.
HeaderText FixedRateHeader(int width, int height, bool pal, bool interlaced, bool bottomFieldFirst);

// "F<numerator>:1000", progressive.
HeaderText RateHeader(int width, int height, int rateNumerator);

// The header of a whole stream format at `width` (already rounded); false
// when the format holds a value the header cannot carry or the line would
// take 80 bytes or more.
bool StreamHeader(int width, const DravikStreamFormat& format, HeaderText* header);

// framesPerSecond x 1000 + 0.5 truncated; false for a rate that is
// negative, not a number or too large for an int.
bool RateNumerator(double framesPerSecond, int* numerator);

}  // namespace dravik::writer

#endif
