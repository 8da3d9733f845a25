/* Writes a two-frame stream through the installed C door and checks its size
   and header. */
#include <dravik_c.h>

#include <stdio.h>
#include <string.h>

#define WIDTH 64
#define HEIGHT 48
#define FRAMES 2

/* Checks made by this program itself pass the nearest library code, such as DRAVIK_ERROR_IO when
   fopen fails, so that each failure prints in the same form. */
static int Fail(const char* what, int32_t result) {
  fprintf(stderr, "consumer_c: %s: %s\n", what, dravik_result_text(result));
  return 1;
}

int main(int argc, char** argv) {
  static uint8_t picture[WIDTH * HEIGHT * 3];
  /* The whole header line, newline included. No rate is passed to the writer below, so 30000:1001
     is the one it must choose by itself. */
  const char header[] = "YUV4MPEG2 W64 H48 F30000:1001 Ip A0:0\n";
  char start[sizeof header];
  dravik_writer* writer;
  int32_t result;
  long size;
  FILE* in;

  if (argc != 2) {
    fprintf(stderr, "usage: consumer_c OUTPUT\n");
    return 1;
  }
  memset(picture, 128, sizeof picture);
  writer = dravik_writer_create(DRAVIK_FRAMED);
  if (writer == NULL) return Fail("dravik_writer_create", DRAVIK_ERROR_NO_MEMORY);
  result = dravik_writer_create_file(writer, argv[1], WIDTH, HEIGHT);
  if (result != DRAVIK_OK) return Fail("dravik_writer_create_file", result);
  result = dravik_writer_append(writer, picture, sizeof picture, WIDTH, HEIGHT, FRAMES, NULL);
  if (result != DRAVIK_OK) return Fail("dravik_writer_append", result);
  dravik_writer_close(writer);
  dravik_writer_destroy(writer);

  in = fopen(argv[1], "rb");
  if (in == NULL) return Fail("reading the stream back", DRAVIK_ERROR_IO);
  /* strcmp needs a closing zero: the read fills at most sizeof header - 1 bytes and leaves the
     last one zero. A short read empties the string, so it is reported as a wrong header. */
  memset(start, 0, sizeof start);
  if (fread(start, 1, sizeof header - 1, in) != sizeof header - 1) start[0] = 0;
  fseek(in, 0, SEEK_END);
  size = ftell(in);
  fclose(in);
  if (strcmp(start, header) != 0) return Fail("the header is not the expected one", DRAVIK_ERROR_INTERNAL);
  /* 38 header bytes and two records of 6 + 4608 make 9266 bytes. */
  if (size != (long)(sizeof header - 1) + FRAMES * (6 + WIDTH * HEIGHT * 3 / 2))
    return Fail("the stream has the wrong size", DRAVIK_ERROR_INTERNAL);
  printf("consumer_c: library %s, %d frames written and checked\n", dravik_version_string(), FRAMES);
  return 0;
}
