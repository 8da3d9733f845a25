/* The public headers compile as strict C89, Dravik.h's inline Win32 names
   included. */
#include "Dravik.h"
#include "dravik_c.h"

int DravikHeaderC89Check(void) {
  return CloseHandle(NULL) ? DRAVIK_OK : DRAVIK_ERROR_ARGUMENT;
}
