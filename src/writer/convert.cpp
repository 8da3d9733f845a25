// ImageToYUV and ConvertToYUV: flip to top-down, swap to red-green-blue,
// convert to I420.
#include "Dravik.h"
#include "imaging/imaging.h"
#include "thread_storage/thread_storage.h"
#include "writer/frame_layout.h"

namespace {

// The conversion both calls share; working holds 3 x width x height bytes.
void Convert(const unsigned char* source, int width, int height, unsigned char* working,
             unsigned char* frame) {
  dravik::imaging::Picture picture{source, width, height};
  dravik::imaging::Canvas flipped{working, width, height};
  dravik::imaging::FlipRows(picture, flipped);
  dravik::imaging::SwapRedBlue(flipped);
  dravik::imaging::ToYCbCr420(dravik::imaging::Picture{working, width, height},
                              dravik::writer::FramePlanes(frame, width, height));
}

}  // namespace

int CDravik::ImageToYUV(const unsigned char* source, unsigned char* frame) {
  if (m_pFlipped == nullptr || source == nullptr || frame == nullptr) return 0;
  Convert(source, m_nWidth, m_nHeight, m_pFlipped, frame);
  return 1;
}

int CDravik::ConvertToYUV(const unsigned char* source, unsigned char* frame) const {
  if (source == nullptr || frame == nullptr) return 0;
  auto* working = static_cast<unsigned char*>(
      thread_storage::ForThisThread(dravik::writer::PixelBufferBytes(m_nLumaSize)));
  if (working == nullptr) return 0;
  Convert(source, m_nWidth, m_nHeight, working, frame);
  return 1;
}
