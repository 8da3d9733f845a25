/* What the C tests share: checks that count their failures, and the bytes
   of a file. */
#ifndef DRAVIK_TESTS_CAPI_C_TEST_H
#define DRAVIK_TESTS_CAPI_C_TEST_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

/* Checks failed so far: main fails when any did. */
extern int failures;

#define CHECK(condition)                                                      \
  do {                                                                        \
    if (!(condition)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                             \
    }                                                                         \
  } while (0)

typedef struct Bytes {
  uint8_t* data;
  size_t size;
} Bytes;

/* Every byte of the file at `path` (release data with free); data null
   when it cannot be opened. */
Bytes ReadAll(const char* path);

/* Whether both files can be read and hold the same bytes. */
int SameBytes(const char* a, const char* b);

/* Whether `bytes` begins with `text`. */
int StartsWith(Bytes bytes, const char* text);

#endif
