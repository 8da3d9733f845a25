#include "writer/buffers.h"

#include <cstdlib>

#include "writer/frame_layout.h"

namespace dravik::writer {
namespace {

void Release(unsigned char*& buffer) {
  std::free(buffer);
  buffer = nullptr;
}

// Allocates `bytes` into a null `buffer`; sends `message` when that fails.
bool Allocate(unsigned char*& buffer, uint32_t bytes, const char* message) {
  buffer = static_cast<unsigned char*>(std::malloc(bytes));
  if (buffer == nullptr) OutputDebugStringA(message);
  return buffer != nullptr;
}

}  // namespace

bool AdoptFrameSize(CDravik& writer, int width, int height, const char* frameMessage) {
  uint32_t luma = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
  bool resize = width != writer.m_nWidth || height != writer.m_nHeight;
  if (resize) Release(writer.m_pFrame);
  if (writer.m_pFrame == nullptr && !Allocate(writer.m_pFrame, FrameBytes(luma), frameMessage)) {
    return false;
  }
  if (resize) {
    Release(writer.m_pCanvas);
    Release(writer.m_pFlipped);
  }
  if (writer.m_pCanvas == nullptr) Allocate(writer.m_pCanvas, 3 * luma, kMallocMessage);
  if (writer.m_pFlipped == nullptr) Allocate(writer.m_pFlipped, 3 * luma, kMallocMessage);
  writer.m_nWidth = width;
  writer.m_nHeight = height;
  writer.m_nLumaSize = luma;
  return true;
}

}  // namespace dravik::writer
