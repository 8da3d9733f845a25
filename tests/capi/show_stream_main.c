/* show_stream PATH: writes the shared stream with the C runtime's help. */
#include <stdio.h>

#include "c_test.h"
#include "show_stream.h"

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
