/*
 * Stands in for the detector in builds without OpenCV: no picture has faces, and the reason given
 * depends on the platform.
 */
#include "face_finder.h"

namespace dravik::show {

bool FindsFaces() {
  return false;
}

std::string NoFacesReason() {
#ifdef _WIN32
  return "this build finds no faces: face detection needs OpenCV, which the Windows build has not";
#else
  return "this build finds no faces: face detection needs OpenCV's face detector (libopencv-dev and "
         "opencv-data) when the program is built";
#endif
}

std::vector<Window> FindFaces(const Picture&) {
  return {};
}

}  // namespace dravik::show
