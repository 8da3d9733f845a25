/*
 * Keeps the writer's three heap buffers in step with its frame size: a null pointer marks a buffer
 * that is missing, and AdoptFrameSize makes it again at the next opening.
 */
#include "writer/buffers.h"

#include <cstdlib>

#include "writer/frame_layout.h"

namespace dravik::writer {

unsigned char* AllocateBuffer(uint32_t bytes, const char* message) {
  auto* buffer = static_cast<unsigned char*>(std::malloc(bytes));
  if (buffer == nullptr) OutputDebugStringA(message);
  return buffer;
}

void ReleaseBuffer(unsigned char*& buffer) {
  std::free(buffer);
  buffer = nullptr;
}

bool AdoptFrameSize(CDravik& writer, int width, int height, const char* frameMessage) {
  uint32_t luma = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
  bool resize = width != writer.m_nWidth || height != writer.m_nHeight;
  // The old frame is freed before the new one is allocated, so the two are not held at once.
  if (resize) ReleaseBuffer(writer.m_pFrame);
  if (writer.m_pFrame == nullptr) writer.m_pFrame = AllocateBuffer(FrameBytes(luma), frameMessage);
  if (writer.m_pFrame == nullptr) return false;
  // Reached only once the frame exists; after a failure above, the other two buffers still match
  // the old size, which stays recorded.
  if (resize) {
    ReleaseBuffer(writer.m_pCanvas);
    ReleaseBuffer(writer.m_pFlipped);
  }
  if (writer.m_pCanvas == nullptr) writer.m_pCanvas = AllocateBuffer(PixelBufferBytes(luma), kMallocMessage);
  if (writer.m_pFlipped == nullptr)
    writer.m_pFlipped = AllocateBuffer(PixelBufferBytes(luma), kMallocMessage);
  writer.m_nWidth = width;
  writer.m_nHeight = height;
  writer.m_nLumaSize = luma;
  return true;
}

}  // namespace dravik::writer
