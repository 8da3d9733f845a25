/* One stream written through the C door the same way by every host: the
   Linux build, the MinGW build and a host of the MSVC ABI. */
#ifndef DRAVIK_TESTS_CAPI_SHOW_STREAM_H
#define DRAVIK_TESTS_CAPI_SHOW_STREAM_H

#include "dravik_c.h"

/* Makes an output on a new file at `path`, null when it cannot. */
typedef void* (*OpenOutputFunction)(const char* path);

/* Writes the stream to `path`: DRAVIK_OK, or the first failing call's
   result. Uses no C runtime. */
int32_t WriteShowStream(const char* path, OpenOutputFunction openOutput);

#endif
