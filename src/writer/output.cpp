/*
 * Sends a block by moving through it as WriteFile takes parts, and a frame record as an optional
 * marker plus the frame.
 */
#include "writer/output.h"

#ifndef _WIN32
#  include "platform/posix/gathered_write.h"
#endif

namespace dravik::writer {

bool WriteBlock(HANDLE handle, const void* data, uint32_t count) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (count > 0) {
    DWORD written = 0;
    if (WriteFile(handle, bytes, count, &written, nullptr) == FALSE) return false;
    // A count of zero could repeat forever, and one above the remainder would wrap the unsigned
    // subtraction below.
    if (written == 0 || written > count) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes += written;
    count -= written;
  }
  return true;
}

bool WriteRecord(HANDLE handle, bool marker, const void* frame, uint32_t count) {
#ifdef _WIN32
  // A failed marker write stops here, so no frame bytes follow a broken marker.
  return (!marker || WriteBlock(handle, kFrameMarker, kFrameMarkerBytes)) && WriteBlock(handle, frame, count);
#else
  // Without a marker the first block simply has length 0.
  const platform::Block blocks[2] = {{kFrameMarker, marker ? kFrameMarkerBytes : 0}, {frame, count}};
  uint64_t written = 0;
  return platform::WriteGathered(handle, blocks, 2, &written);
#endif
}

}  // namespace dravik::writer
