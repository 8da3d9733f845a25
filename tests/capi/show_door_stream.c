/* Three pictures handed over as pixels, in three layouts, with crossfades,
   a zoom and a fade. */
#include "show_door_stream.h"

enum {
  kStep = 128 /* wider than the second picture's 120-byte rows */
};

static uint8_t first[30 * 20 * 3]; /* BGR, bottom row first, packed */
static uint8_t second[kStep * 30]; /* RGB, top row first, rows kStep apart */
static uint8_t third[50 * 40 * 3]; /* BGR, top row first, packed */

/* Not a fill the compiler could turn into a memset call. */
static void Gradient(uint8_t* picture, uint32_t bytes, uint32_t step) {
  uint32_t i;
  for (i = 0; i < bytes; ++i) picture[i] = (uint8_t)((i * step + i / 3) % 251);
}

void ShowDoorPictures(ShowDoorPicture pictures[SHOW_DOOR_PICTURES]) {
  Gradient(first, sizeof first, 7);
  Gradient(second, sizeof second, 13);
  Gradient(third, sizeof third, 3);
  pictures[0].pixels = first;
  pictures[0].bytes = sizeof first;
  pictures[0].width = 30;
  pictures[0].height = 20;
  pictures[0].step = 0;
  pictures[0].channels = DRAVIK_SHOW_BGR;
  pictures[0].layout = DRAVIK_LAYOUT_BOTTOM_UP;
  pictures[0].settings = "0.4";
  pictures[1].pixels = second;
  /* The last row ends at its pixels: no padding after it. */
  pictures[1].bytes = kStep * 29 + 40 * 3;
  pictures[1].width = 40;
  pictures[1].height = 30;
  pictures[1].step = kStep;
  pictures[1].channels = DRAVIK_SHOW_RGB;
  pictures[1].layout = DRAVIK_LAYOUT_TOP_DOWN;
  pictures[1].settings = "0.4 motion=zoom-in";
  pictures[2].pixels = third;
  pictures[2].bytes = sizeof third;
  pictures[2].width = 50;
  pictures[2].height = 40;
  pictures[2].step = 0;
  pictures[2].channels = DRAVIK_SHOW_BGR;
  pictures[2].layout = DRAVIK_LAYOUT_TOP_DOWN;
  pictures[2].settings = "0.2 fade-out=0.2";
}

int32_t WriteShowDoorStream(const char* path) {
  ShowDoorPicture pictures[SHOW_DOOR_PICTURES];
  dravik_show* show = 0;
  int32_t result = dravik_show_create(SHOW_DOOR_SETTINGS, &show);
  int i;
  ShowDoorPictures(pictures);
  for (i = 0; i < SHOW_DOOR_PICTURES && result == DRAVIK_OK; ++i) {
    const ShowDoorPicture* p = &pictures[i];
    result = dravik_show_add_pixels(show, p->pixels, p->bytes, p->width, p->height, p->step, p->channels,
                                    p->layout, p->settings);
  }
  if (result == DRAVIK_OK) result = dravik_show_write_file(show, path, 0, 0, 0);
  dravik_show_destroy(show);
  return result;
}
