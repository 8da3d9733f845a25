// The shape of a frame pixel: the one value the stream header carries, and
// the fit, the motion and the storyboard draw with.
#ifndef DRAVIK_SHOW_PIXEL_ASPECT_H
#define DRAVIK_SHOW_PIXEL_ASPECT_H

#include "fit.h"

namespace dravik::show {

// The sample (pixel) aspect the stream header carries; 0:0 unknown.
struct SampleAspect {
  int num = 0;
  int den = 0;
};

// For a display aspect (both terms positive) over the frame: DVD's values
// for DVD frames (720 or 704 wide, 480 or 576 high) at 4:3 and 16:9 (NTSC
// 10:11 and 40:33, PAL 59:54 and 118:81), else the display aspect spread
// over the frame, reduced, its terms at most 65535 (the library's rule, the
// one every door uses); 0:0 for terms or a frame not positive.
SampleAspect SampleAspectFor(long displayWidth, long displayHeight, Size frame);

// A frame pixel's width over its height on the screen, as a player shows
// the stream: the sample aspect, or 1 when it is unknown.
double PixelAspect(SampleAspect aspect);

}  // namespace dravik::show

#endif
