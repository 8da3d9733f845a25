#include "writer/output.h"

namespace dravik::writer {

bool WriteBlock(HANDLE handle, const void* data, uint32_t count) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (count > 0) {
    DWORD written = 0;
    if (WriteFile(handle, bytes, count, &written, nullptr) == FALSE) return false;
    if (written == 0 || written > count) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes += written;
    count -= written;
  }
  return true;
}

}  // namespace dravik::writer
