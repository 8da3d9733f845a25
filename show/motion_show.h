// The show with motion or transitions: each frame rendered from the
// pictures' windows and blends, a frame that does not change appended once
// with a repeat count.
#ifndef DRAVIK_SHOW_MOTION_SHOW_H
#define DRAVIK_SHOW_MOTION_SHOW_H

#include "motion_changes.h"
#include "show.h"

namespace dravik::show {

// True when the show asks for motion or a transition anywhere.
bool HasMotion(const ShowSpec& spec);

// RunShow for a show with motion or transitions; the same results.
ShowResult RunMotionShow(const ShowSpec& spec, HANDLE cancel, ShowObserver& observer);

}  // namespace dravik::show

#endif
