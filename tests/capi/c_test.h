/* What the C tests share: checks that count their failures, groups of
   checks run by name, outputs on new files and the bytes of a file. */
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

/* An output on a new file at `path`, null when it cannot be made. */
void* OpenOutput(const char* path);

typedef struct TestGroup {
  const char* name;
  void (*run)(void);
} TestGroup;

/* Runs the group called `name`, or every group when it is null: main's exit
   status (2 when no group has that name). */
int RunGroups(const TestGroup* groups, size_t count, const char* name);

#endif
