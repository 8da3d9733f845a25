// Faces in a picture, found by OpenCV's face detector (a Haar cascade)
// where the build has it; other builds find none and say why.
#ifndef DRAVIK_SHOW_FACES_FACE_FINDER_H
#define DRAVIK_SHOW_FACES_FACE_FINDER_H

#include <string>
#include <vector>

#include "../geometry.h"
#include "../picture/picture.h"

namespace dravik::show {

// The detector looks at a copy of the picture reduced to at most this many
// pixels on its longer side: faces of a twentieth of the picture are still
// found, at a few milliseconds a picture.
constexpr int kFaceSearchSide = 800;

// True when this build finds faces and its detector could be loaded.
bool FindsFaces();
// Why faces are not found, in words for a user who asked for them.
std::string NoFacesReason();

// The boxes of the faces in the picture, in its pixels with the top row at
// y = 0; none where the build has no detector. Safe on several threads.
std::vector<Window> FindFaces(const Picture& picture);

}  // namespace dravik::show

#endif
