/* A host of the MSVC ABI with no C runtime: it declares its few imports
   itself, has its own entry point and exits with 0, or with the failing
   call's result negated. Usage: msvc_host (writes msvc_show.y4m with the
   writer's door, msvc_door.y4m with the show's). */
#include "show_door_stream.h"
#include "show_stream.h"

__declspec(dllimport) void* __stdcall CreateFileA(const char* path, unsigned long access, unsigned long share,
                                                  void* security, unsigned long disposition,
                                                  unsigned long flags, void* templateFile);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

/* The compiler references this once floating point is used. */
int _fltused = 0;

static void* OpenOutput(const char* path) {
  void* file = CreateFileA(path, 0x40000000ul /* GENERIC_WRITE */, 0, 0, 2 /* CREATE_ALWAYS */,
                           0x80 /* FILE_ATTRIBUTE_NORMAL */, 0);
  return file == (void*)(intptr_t)-1 ? 0 : file;
}

void __cdecl mainCRTStartup(void) {
  int32_t result = DRAVIK_ERROR_INTERNAL;
  /* The DLL this host loaded is the one the header describes. */
  if (dravik_version() ==
      ((DRAVIK_VERSION_MAJOR << 16) | (DRAVIK_VERSION_MINOR << 8) | DRAVIK_VERSION_PATCH)) {
    result = WriteShowStream("msvc_show.y4m", OpenOutput);
  }
  if (result == DRAVIK_OK) result = WriteShowDoorStream("msvc_door.y4m");
  ExitProcess((unsigned int)-result);
}
