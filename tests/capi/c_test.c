/*
 * Checks add to one process-wide failure count, and RunGroups turns that count into the exit
 * status once the chosen groups have run. The file helpers let those groups make an output and
 * then compare the bytes that reached it.
 */
#include "c_test.h"

#include <stdlib.h>
#include <string.h>

#include "dravik_c.h"

#ifdef _WIN32
#  include <windows.h>
#else
#  include <fcntl.h>
#endif

int failures = 0;

Bytes ReadAll(const char* path) {
  Bytes bytes = {NULL, 0};
  FILE* file = fopen(path, "rb");
  long size;
  if (file == NULL) return bytes;
  fseek(file, 0, SEEK_END);
  size = ftell(file);
  fseek(file, 0, SEEK_SET);
  /* An empty file still gets one byte, because null data means the file could not be opened. */
  bytes.data = (uint8_t*)malloc(size > 0 ? (size_t)size : 1);
  if (bytes.data == NULL) abort();
  bytes.size = fread(bytes.data, 1, (size_t)size, file);
  fclose(file);
  return bytes;
}

int SameBytes(const char* a, const char* b) {
  Bytes x = ReadAll(a), y = ReadAll(b);
  int same = x.data != NULL && y.data != NULL && x.size == y.size && memcmp(x.data, y.data, x.size) == 0;
  free(x.data);
  free(y.data);
  return same;
}

int StartsWith(Bytes bytes, const char* text) {
  /* Comparing lengths first keeps memcmp inside the data: 2 bytes against a 6-character text give
     0. */
  size_t length = strlen(text);
  return bytes.size >= length && memcmp(bytes.data, text, length) == 0;
}

void* OpenOutput(const char* path) {
#ifdef _WIN32
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  /* CreateFileA reports failure as INVALID_HANDLE_VALUE, which is not null. */
  return file == INVALID_HANDLE_VALUE ? NULL : file;
#else
  /* A failed open passes -1 on, which comes back as null. */
  return dravik_output_from_fd(open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
#endif
}

int RunGroups(const TestGroup* groups, size_t count, const char* name) {
  size_t i;
  int ran = 0;
  for (i = 0; i < count; ++i) {
    if (name == NULL || strcmp(name, groups[i].name) == 0) {
      groups[i].run();
      ran = 1;
    }
  }
  if (!ran) {
    fprintf(stderr, "no group named %s\n", name);
    return 2;
  }
  return failures == 0 ? 0 : 1;
}
