// The show with motion or transitions: each frame rendered from the
// pictures' windows and blends, a frame that does not change appended once
// with a repeat count.
#ifndef DRAVIK_SHOW_MOTION_SHOW_H
#define DRAVIK_SHOW_MOTION_SHOW_H

#include <cstdint>
#include <vector>

#include "show.h"
#include "transition.h"

namespace dravik::show {

// True when the show asks for motion or a transition anywhere.
bool HasMotion(const ShowSpec& spec);

// What each change of picture does, every setting resolved; the first
// entry (no change into the first picture) is unused.
std::vector<Change> ResolveChanges(const ShowSpec& spec);

// The time asked for the change into picture i (0 for a cut), before it is
// limited to the pictures' lengths.
int64_t ChangeMicros(const ShowSpec& spec, size_t i);

// The middle frame of a change from frame a to frame b (frame-size pictures
// of the show, 3 bytes a pixel, the top row first) into out; motion is left
// out. Throws PictureError for a luma map that cannot be read.
void MiddleOfChange(const ShowSpec& spec, const Change& change, const unsigned char* a,
                    const unsigned char* b, unsigned char* out);

// RunShow for a show with motion or transitions; the same results.
ShowResult RunMotionShow(const ShowSpec& spec, HANDLE cancel, ShowObserver& observer);

}  // namespace dravik::show

#endif
