/* show_stream PATH: writes the shared stream with the C runtime's help. */
#include <stdio.h>

#include "show_stream.h"

#ifdef _WIN32
#  include <windows.h>
#else
#  include <fcntl.h>
#endif

static void* OpenOutput(const char* path) {
#ifdef _WIN32
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  return file == INVALID_HANDLE_VALUE ? NULL : file;
#else
  return dravik_output_from_fd(open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
#endif
}

int main(int argc, char** argv) {
  int32_t result;
  if (argc != 2) {
    fprintf(stderr, "usage: show_stream PATH\n");
    return 2;
  }
  result = WriteShowStream(argv[1], OpenOutput);
  if (result != DRAVIK_OK) {
    fprintf(stderr, "show_stream: %s\n", dravik_result_text(result));
    return 1;
  }
  return 0;
}
