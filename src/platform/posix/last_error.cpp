/*
 * Keeps one error code per thread, so threads never overwrite each other's.
 */
#include "Dravik.h"

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

extern "C" {

DRAVIK_API DWORD DravikGetLastError(void) {
  return lastError;
}

DRAVIK_API void DravikSetLastError(DWORD code) {
  lastError = code;
}

}  // extern "C"
