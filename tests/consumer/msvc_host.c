/* A host of the MSVC ABI, linked against the zip's Dravik.lib with no C
   runtime: it writes a two-frame stream through the C door and exits with 0,
   or with the failing call's result negated. */
#include <dravik_c.h>

__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

/* The compiler references this when a function takes a double. */
int _fltused = 0;

static uint8_t picture[64 * 48 * 3];

void __cdecl mainCRTStartup(void) {
  dravik_writer* writer = dravik_writer_create(DRAVIK_FRAMED);
  int32_t result = writer != 0 ? DRAVIK_OK : DRAVIK_ERROR_NO_MEMORY;
  if (result == DRAVIK_OK) result = dravik_writer_create_file(writer, "msvc.y4m", 64, 48);
  if (result == DRAVIK_OK) result = dravik_writer_append(writer, picture, sizeof picture, 64, 48, 2, 0);
  dravik_writer_close(writer);
  dravik_writer_destroy(writer);
  ExitProcess((unsigned int)-result);
}
