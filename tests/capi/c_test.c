#include "c_test.h"

#include <stdlib.h>
#include <string.h>

int failures = 0;

Bytes ReadAll(const char* path) {
  Bytes bytes = {NULL, 0};
  FILE* file = fopen(path, "rb");
  long size;
  if (file == NULL) return bytes;
  fseek(file, 0, SEEK_END);
  size = ftell(file);
  fseek(file, 0, SEEK_SET);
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
  size_t length = strlen(text);
  return bytes.size >= length && memcmp(bytes.data, text, length) == 0;
}
