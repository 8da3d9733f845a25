#include "Dravik.h"

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

extern "C" {

DRAVIK_API DWORD GetLastError(void) {
  return lastError;
}

DRAVIK_API void SetLastError(DWORD code) {
  lastError = code;
}

}  // extern "C"
