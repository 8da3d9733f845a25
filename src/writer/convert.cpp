// ImageToYUV: flip to top-down, swap to red-green-blue, convert to I420.
#include "Dravik.h"
#include "imaging/imaging.h"
#include "writer/frame_layout.h"

int CDravik::ImageToYUV(const unsigned char* source, unsigned char* frame) {
  if (m_pFlipped == nullptr || source == nullptr || frame == nullptr) return 0;
  dravik::imaging::Picture picture{source, m_nWidth, m_nHeight};
  dravik::imaging::Canvas working{m_pFlipped, m_nWidth, m_nHeight};
  dravik::imaging::FlipRows(picture, working);
  dravik::imaging::SwapRedBlue(working);
  dravik::imaging::ToYCbCr420(dravik::imaging::Picture{m_pFlipped, m_nWidth, m_nHeight},
                              dravik::writer::FramePlanes(frame, m_nWidth, m_nHeight));
  return 1;
}
