#include "writer/output.h"

namespace dravik::writer {

bool WriteBlock(HANDLE handle, const void* data, uint32_t count) {
  DWORD written = 0;
  return WriteFile(handle, data, count, &written, nullptr) != FALSE && written == count;
}

}  // namespace dravik::writer
