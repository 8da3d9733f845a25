/* One show written through the show's C door the same way by every host:
   the Linux build, the MinGW builds and a host of the MSVC ABI. */
#ifndef DRAVIK_TESTS_CAPI_SHOW_DOOR_STREAM_H
#define DRAVIK_TESTS_CAPI_SHOW_DOOR_STREAM_H

#include "dravik_show_c.h"

/* The show's settings, and each picture's, as the program's options and
   list lines say them. */
#define SHOW_DOOR_SETTINGS "size=64x48 fps=25 background=#305070 crossfade=0.2"
#define SHOW_DOOR_PICTURES 3

typedef struct ShowDoorPicture {
  const uint8_t* pixels;
  uint64_t bytes;
  int32_t width, height, step, channels, layout;
  const char* settings;
} ShowDoorPicture;

/* The show's pictures: one in each of the memory layouts the door takes. */
void ShowDoorPictures(ShowDoorPicture pictures[SHOW_DOOR_PICTURES]);

/* Writes the show to `path`: DRAVIK_OK, or the first failing call's result.
   Uses no C runtime. */
int32_t WriteShowDoorStream(const char* path);

#endif
