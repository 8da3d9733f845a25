// Construction, copying, CloseFile and destruction.
#include <cstring>

#include "Dravik.h"
#include "writer/buffers.h"
#include "writer/frame_layout.h"
#include "writer/result.h"

namespace {

using dravik::writer::AllocateBuffer;
using dravik::writer::kMallocMessage;
using dravik::writer::ReleaseBuffer;

// Null means a null source or a failed allocation; either way the copy lacks that buffer until an
// opening allocates it.
unsigned char* Duplicate(const unsigned char* source, uint32_t bytes) {
  if (source == nullptr) return nullptr;
  unsigned char* copy = AllocateBuffer(bytes, kMallocMessage);
  if (copy != nullptr) std::memcpy(copy, source, bytes);
  return copy;
}

void Close(HANDLE& handle) {
  if (handle == nullptr) return;
  CloseHandle(handle);
  handle = nullptr;
}

}  // namespace

// Starts at 60 x 30 with buffers to match: 1800 pixels give a 2700-byte frame and two 5400-byte
// pixel buffers. A failed allocation shows only as a debug message and a null pointer.
CDravik::CDravik(int writeHeaders)
    : m_bWriteHeaders(writeHeaders),
      m_bDebugCopy(0),
      m_pFrame(nullptr),
      m_pCanvas(nullptr),
      m_hOutput(nullptr),
      m_nWidth(60),
      m_nHeight(30),
      m_dFrameRate(0.0),
      m_nLumaSize(60 * 30),
      m_hDebugCopy(nullptr),
      m_crBackground(0),
      m_pFlipped(nullptr),
      m_bHeaderWritten(0),
      m_bRetryHeader(0) {
  m_pFrame = AllocateBuffer(dravik::writer::FrameBytes(m_nLumaSize), kMallocMessage);
  m_pCanvas = AllocateBuffer(dravik::writer::PixelBufferBytes(m_nLumaSize), kMallocMessage);
  m_pFlipped = AllocateBuffer(dravik::writer::PixelBufferBytes(m_nLumaSize), kMallocMessage);
}

// Takes over settings and pixels but neither handle, since two writers would otherwise close the
// same one. The copy has no output until it is opened.
CDravik::CDravik(const CDravik& other)
    : m_bWriteHeaders(other.m_bWriteHeaders),
      m_bDebugCopy(other.m_bDebugCopy),
      m_pFrame(nullptr),
      m_pCanvas(nullptr),
      m_hOutput(nullptr),
      m_nWidth(other.m_nWidth),
      m_nHeight(other.m_nHeight),
      m_dFrameRate(other.m_dFrameRate),
      m_nLumaSize(other.m_nLumaSize),
      m_hDebugCopy(nullptr),
      m_crBackground(other.m_crBackground),
      m_pFlipped(nullptr),
      m_bHeaderWritten(other.m_bHeaderWritten),
      m_bRetryHeader(other.m_bRetryHeader) {
  m_pFrame = Duplicate(other.m_pFrame, dravik::writer::FrameBytes(m_nLumaSize));
  m_pCanvas = Duplicate(other.m_pCanvas, dravik::writer::PixelBufferBytes(m_nLumaSize));
  m_pFlipped = Duplicate(other.m_pFlipped, dravik::writer::PixelBufferBytes(m_nLumaSize));
}

// m_hOutput is left open here; CloseFile is what closes it.
CDravik::~CDravik() {
  ReleaseBuffer(m_pFrame);
  ReleaseBuffer(m_pCanvas);
  ReleaseBuffer(m_pFlipped);
  Close(m_hDebugCopy);
}

// Frees just the frame; the other two buffers and the size are kept, so reopening at the same size
// needs only a new frame. A second call finds nulls and still reports done.
void CDravik::CloseFile() {
  ReleaseBuffer(m_pFrame);
  Close(m_hOutput);
  Close(m_hDebugCopy);
  dravik::writer::Report(*this, dravik::writer::Done());
}
