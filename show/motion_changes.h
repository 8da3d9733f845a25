// The changes from one picture to the next in a show with motion: each
// change's settings resolved, its time, and its middle frame for the
// storyboard.
#ifndef DRAVIK_SHOW_MOTION_CHANGES_H
#define DRAVIK_SHOW_MOTION_CHANGES_H

#include <cstdint>
#include <optional>
#include <vector>

#include "render/render.h"
#include "render/threshold_map.h"
#include "show.h"
#include "transition.h"

namespace dravik::show {

// What each change of picture does, every setting resolved; the first
// entry (no change into the first picture) is unused.
std::vector<Change> ResolveChanges(const ShowSpec& spec);

// The time asked for the change into picture i (0 for a cut), before it is
// limited to the pictures' lengths.
int64_t ChangeMicros(const ShowSpec& spec, size_t i);

// The show's time for a change: its own, else the show's; a transition
// named without a time takes the default.
std::optional<int64_t> ShowChangeMicros(const MotionSettings& show);
// A picture's own time for the change into it, if its line gives one.
std::optional<int64_t> LineChangeMicros(const MotionSettings& line, const MotionSettings& show);

// The middle frame of a change from frame a to frame b (frame-size pictures
// of the show, 3 bytes a pixel, the top row first) into out; motion is left
// out. Throws PictureError for a luma map that cannot be read.
void MiddleOfChange(const ShowSpec& spec, const Change& change, const unsigned char* a,
                    const unsigned char* b, unsigned char* out);

// The rendering's mask of a masked transition.
render::MaskShape ShapeOf(Transition transition);

}  // namespace dravik::show

#endif
