/* The show's C door, used from C.
     capi_show_door GROUP        runs one group of checks in a folder of its own;
     capi_show_door stream DIR   writes the shared show to DIR/door.y4m, and its
                                 pictures as BMP files with a list, show.txt,
                                 for the program to write the same show. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_test.h"
#include "show_door_stream.h"

#ifdef _WIN32
#  include <windows.h>
/* GetTempPathA may fill MAX_PATH characters. The name added to it takes at most 10 + 10 + 1 + 10
   characters and the terminator, 32 in all, so 40 is enough. */
#  define MAX_FOLDER (MAX_PATH + 40)
#else
#  include <fcntl.h>
#  include <unistd.h>
#  define MAX_FOLDER 4200
#endif

/* Keeps the result in got_, so the call runs once however often the macro uses it. A mismatch is
   counted and the group goes on, so code after a check can't rely on the check having passed. */
#define CHECK_RESULT(expected, call)                                                            \
  do {                                                                                          \
    int32_t got_ = (call);                                                                      \
    if (got_ != (expected)) {                                                                   \
      fprintf(stderr, "%s:%d: %s gave %d (%s), not %d\n", __FILE__, __LINE__, #call, (int)got_, \
              dravik_show_last_error(), (int)(expected));                                       \
      ++failures;                                                                               \
    }                                                                                           \
  } while (0)

/* Looks for the text anywhere in the door's last error. It belongs straight after the call it is
   about, before another call can change that error. */
#define CHECK_ERROR_NAMES(text)                                                                         \
  do {                                                                                                  \
    if (strstr(dravik_show_last_error(), (text)) == NULL) {                                             \
      fprintf(stderr, "%s:%d: '%s' does not name '%s'\n", __FILE__, __LINE__, dravik_show_last_error(), \
              (text));                                                                                  \
      ++failures;                                                                                       \
    }                                                                                                   \
  } while (0)

static int Exists(const char* path) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return 0;
  fclose(file);
  return 1;
}

/* Opened in binary, so the bytes in the file are exactly those of the text on Windows too;
   Refusals later compares them by count. */
static void WriteText(const char* path, const char* text) {
  FILE* file = fopen(path, "wb");
  if (file == NULL) abort();
  fputs(text, file);
  fclose(file);
}

/* Kept for the whole run: LeaveOwnFolder needs the full path again, after the groups have
   finished. */
static char ownFolder[MAX_FOLDER];

/* A folder of this process's own, made the working folder. */
static void EnterOwnFolder(void) {
#ifdef _WIN32
  char* folder = ownFolder;
  /* The length leaves out the terminator when the path fits, and is the size needed when it does
     not, so a value above MAX_PATH means nothing usable was stored. The path ends in a backslash,
     which is why the name is printed right at folder + length. */
  DWORD length = GetTempPathA(MAX_PATH, folder);
  if (length == 0 || length > MAX_PATH) abort();
  sprintf(folder + length, "show_door_%lu_%lu", (unsigned long)GetCurrentProcessId(),
          (unsigned long)GetTickCount());
  if (!CreateDirectoryA(folder, NULL) || !SetCurrentDirectoryA(folder)) abort();
#else
  /* In the working folder (the build tree's), a name of this process's own. */
  char* folder = ownFolder;
  char here[4096];
  /* The 20 spare bytes cover "/show_door_XXXXXX", 17 characters, and its terminator. */
  if (getcwd(here, sizeof here) == NULL || strlen(here) + 20 > sizeof ownFolder) abort();
  sprintf(folder, "%s/show_door_XXXXXX", here);
  /* mkdtemp replaces the X's in place, so ownFolder then holds the real name that LeaveOwnFolder
     removes. */
  if (mkdtemp(folder) == NULL || chdir(folder) != 0) abort();
#endif
}

/* The files the groups make, and then the folder. */
static void LeaveOwnFolder(void) {
  /* Any file a group leaves behind must be listed here, or the folder is not empty and can't be
     removed. A run of a single group makes only some of them, so a remove that fails is ignored.
     Names that must never come to exist, such as empty.y4m, are left out. */
  static const char* const made[] = {"reference.y4m", "layout.y4m",  "earlier.y4m",  "whole.y4m",
                                     "cut.y4m",       "by_path.y4m", "by_handle.y4m"};
  size_t i;
  for (i = 0; i < sizeof made / sizeof made[0]; ++i) remove(made[i]);
#ifdef _WIN32
  /* Windows does not remove a folder that is a process's working folder, so the process steps out
     of it first. */
  SetCurrentDirectoryA("..");
  RemoveDirectoryA(ownFolder);
#else
  if (chdir("/") == 0) rmdir(ownFolder);
#endif
}

/* A 24-bit BMP of a picture in any of the door's layouts. */
static void WriteBmp(const char* path, const ShowDoorPicture* p) {
  /* BMP rows are padded to a multiple of 4 bytes: a width of 30 gives 90 bytes of pixels and 92 in
     the file, while 40 gives 120 and needs no padding. */
  const uint32_t row = (uint32_t)p->width * 3, padded = (row + 3) / 4 * 4;
  /* A step of 0 means packed rows, so the distance between rows is then the row itself. */
  const uint32_t step = p->step ? (uint32_t)p->step : row;
  const uint32_t image = padded * (uint32_t)p->height, size = 54 + image;
  uint8_t header[54];
  /* Zeroed once, and the loop below writes only the first `row` bytes, so the padding at the end
     of each line stays zero. */
  uint8_t* line = (uint8_t*)calloc(padded, 1);
  FILE* file = fopen(path, "wb");
  int32_t y;
  uint32_t x;
  if (file == NULL || line == NULL) abort();
  memset(header, 0, sizeof header);
  header[0] = 'B';
  header[1] = 'M';
/* Stores the low byte first by shifting, which gives BMP's byte order whatever the order of the
   machine. */
#define PUT32(at, value)                         \
  do {                                           \
    header[(at)] = (uint8_t)(value);             \
    header[(at) + 1] = (uint8_t)((value) >> 8);  \
    header[(at) + 2] = (uint8_t)((value) >> 16); \
    header[(at) + 3] = (uint8_t)((value) >> 24); \
  } while (0)
  /* For the first shared picture, 30 x 20, the image is 92 x 20 = 1840 bytes and the file 1894.
     The height is stored as a positive number, which in a BMP means bottom row first, as the loop
     below writes. Header fields not set here stay zero from the memset, among them the
     compression, where zero means plain pixels. */
  PUT32(2, size);
  PUT32(10, 54);
  PUT32(14, 40);
  PUT32(18, (uint32_t)p->width);
  PUT32(22, (uint32_t)p->height);
  header[26] = 1;
  header[28] = 24;
  PUT32(34, image);
#undef PUT32
  fwrite(header, 1, sizeof header, file);
  for (y = 0; y < p->height; ++y) {
    /* BMP rows go bottom first. */
    const int32_t stored = p->layout == DRAVIK_LAYOUT_BOTTOM_UP ? y : p->height - 1 - y;
    /* For a top-down picture 30 rows high with a step of 128, the first line written is row 29, at
       byte 3712. */
    const uint8_t* from = p->pixels + (size_t)stored * step;
    for (x = 0; x < row; x += 3) {
      const int rgb = p->channels == DRAVIK_SHOW_RGB;
      /* BMP pixels are blue, green, red, so an RGB source has its outer two bytes swapped and a
         BGR one is copied as it is. */
      line[x] = from[x + (rgb ? 2 : 0)];
      line[x + 1] = from[x + 1];
      line[x + 2] = from[x + (rgb ? 0 : 2)];
    }
    fwrite(line, 1, padded, file);
  }
  free(line);
  fclose(file);
}

/* Returns the process's exit status. The folder must already exist, since nothing here makes it. */
static int WriteStreamAndFiles(const char* folder) {
  ShowDoorPicture pictures[SHOW_DOOR_PICTURES];
  char path[4096];
  FILE* list;
  int i;
  int32_t result;
  /* The precision cuts the folder to 4000 characters, so that it and the longest name added below
     fit in the 4096 bytes of `path`. */
  sprintf(path, "%.4000s/door.y4m", folder);
  result = WriteShowDoorStream(path);
  if (result != DRAVIK_OK) {
    fprintf(stderr, "capi_show_door: %s\n", dravik_show_last_error());
    return 1;
  }
  /* Fills the same static buffers with the same bytes that WriteShowDoorStream has just used, so
     the BMP files hold exactly the pixels of the stream. */
  ShowDoorPictures(pictures);
  sprintf(path, "%.4000s/show.txt", folder);
  list = fopen(path, "wb");
  if (list == NULL) return 1;
  for (i = 0; i < SHOW_DOOR_PICTURES; ++i) {
    sprintf(path, "%.4000s/%d.bmp", folder, i + 1);
    WriteBmp(path, &pictures[i]);
    /* The names carry no folder and count from 1, and each picture's settings follow as they are,
       as in "2.bmp 0.4 motion=zoom-in". */
    fprintf(list, "%d.bmp %s\n", i + 1, pictures[i].settings);
  }
  fclose(list);
  return 0;
}

/* A packed picture of 3 bytes a pixel, which the caller frees. The value depends on the byte's
   position, so a moved row or swapped channel shows: byte 100 is (700 + 20) % 251 = 218. */
static uint8_t* Gradient(int width, int height) {
  size_t bytes = (size_t)width * (size_t)height * 3, i;
  uint8_t* picture = (uint8_t*)malloc(bytes);
  if (picture == NULL) abort();
  for (i = 0; i < bytes; ++i) picture[i] = (uint8_t)((i * 7 + i / 5) % 251);
  return picture;
}

/* Never returns NULL: a show that can't be made is reported by the check and then ends the run, so
   callers use the result at once. They destroy it themselves. */
static dravik_show* Show(const char* settings) {
  dravik_show* show = NULL;
  CHECK_RESULT(DRAVIK_OK, dravik_show_create(settings, &show));
  if (show == NULL) abort();
  return show;
}

static void Settings(void) {
  /* The error speaks in the program's own option names, so a setting given as size=64x is looked
     for as "--size 64x". */
  static const struct {
    const char* settings;
    const char* named; /* in the error's text */
  } refused[] = {
      {"size=64x", "--size 64x"},
      {"size=63x48", "the width must be even"},
      {"fps=0", "--fps 0"},
      {"crossfade=1s", "--crossfade 1s"},
      {"motion=spin", "--motion spin"},
      {"zoom=2", "unknown option --zoom"},
      {"output=show.y4m", "output is not a setting"},
      {"storyboard=sheet.png", "storyboard is not a setting"},
      {"size=64x48 --fps=25", "'--fps=25' is no setting"},
      {"caption=\"open", "caption=\"open"},
      {"list=no-such-list.txt", "no-such-list.txt"},
  };
  dravik_show* show = (dravik_show*)1;
  size_t i;
  for (i = 0; i < sizeof refused / sizeof refused[0]; ++i) {
    /* Set to a value that is not NULL before each call, so the check below proves that the refusal
       itself stored NULL. The pointer is never followed. */
    show = (dravik_show*)1;
    CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_show_create(refused[i].settings, &show));
    CHECK(show == NULL);
    CHECK_ERROR_NAMES(refused[i].named);
  }
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_show_create("", NULL));
  /* Flags alone, quoted values, and no settings at all. */
  show = Show("keep-going raw title=\"Our summer\" fade-in=0.5");
  dravik_show_destroy(show);
  show = Show(NULL);
  dravik_show_destroy(show);
  dravik_show_destroy(NULL);
}

static void Pictures(void) {
  dravik_show* show = Show("fps=25 size=64x48 duration=2");
  uint8_t* pixels = Gradient(10, 8);
  uint8_t* stepped = Gradient(11, 10); /* 330 bytes: room for 8 rows 40 bytes apart */
  /* No measure gives -1, so the zeros checked after the refusals must have been written by the
     call. */
  int32_t pictures = -1;
  int64_t frames = -1, micros = -1;
  /* A picture's duration or setting that cannot be used names the picture
     and the setting; nothing is added. */
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_show_add_file(show, "harbour.jpg", "6 crossfade=1s"));
  CHECK_ERROR_NAMES("harbour.jpg: crossfade=1s");
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_show_add_file(show, "harbour.jpg", "abc"));
  CHECK_ERROR_NAMES("harbour.jpg: 'abc' is not a duration");
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_show_add_file(show, "harbour.jpg", "motion=pan motion=auto"));
  CHECK_ERROR_NAMES("motion is given twice");
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_show_add_file(show, "harbour.jpg", "2 3"));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_show_add_file(show, NULL, ""));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_show_add_file(NULL, "harbour.jpg", ""));
  /* Pixels: the sizes first, then the buffer, then the settings. */
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_show_add_pixels(show, NULL, 240, 10, 8, 0, 0, 0, NULL));
  /* Each of these calls changes one thing in a good one (240 bytes, 10 x 8, packed): no width, a
     negative height, a step of 29 under the 30-byte row, a negative step, and a channel order and
     a layout of 2. */
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_show_add_pixels(show, pixels, 240, 0, 8, 0, 0, 0, NULL));
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_show_add_pixels(show, pixels, 240, 10, -8, 0, 0, 0, NULL));
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_show_add_pixels(show, pixels, 240, 10, 8, 29, 0, 0, NULL));
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_show_add_pixels(show, pixels, 240, 10, 8, -30, 0, 0, NULL));
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_show_add_pixels(show, pixels, 240, 10, 8, 0, 2, 0, NULL));
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_show_add_pixels(show, pixels, 240, 10, 8, 0, 0, 2, NULL));
  /* INT32_MAX x INT32_MAX x 3 is about 1.38e19, still below UINT64_MAX, so the buffer is not too
     short for the sizes claimed: the sizes themselves must be refused, with no overflow on the
     way. */
  CHECK_RESULT(DRAVIK_ERROR_REFUSED,
               dravik_show_add_pixels(show, pixels, UINT64_MAX, INT32_MAX, INT32_MAX, 0, 0, 0, NULL));
  CHECK_ERROR_NAMES("picture 1");
  /* One byte less than 10 x 8 x 3 = 240. A buffer too short is an argument error, where sizes that
     can't be used are a refusal. */
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_show_add_pixels(show, pixels, 239, 10, 8, 0, 0, 0, NULL));
  /* A step of 40 bytes: the last row ends 7 x 40 + 30 bytes in. */
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_show_add_pixels(show, stepped, 309, 10, 8, 40, 0, 0, NULL));
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_show_add_pixels(show, pixels, 240, 10, 8, 0, 0, 0, "0"));
  CHECK_ERROR_NAMES("picture 1");
  /* Shows that none of the refused calls above left a picture behind. */
  CHECK_RESULT(DRAVIK_OK, dravik_show_measure(show, &pictures, &frames, &micros));
  CHECK(pictures == 0 && frames == 0 && micros == 0);
  /* The same call as the failing one with 309 bytes, with the one byte that was lacking: 280 + 30
     = 310. */
  CHECK_RESULT(DRAVIK_OK, dravik_show_add_pixels(show, stepped, 310, 10, 8, 40, 0, 0, "1.5"));
  CHECK_RESULT(DRAVIK_OK, dravik_show_add_pixels(show, pixels, 240, 10, 8, 0, 1, 1, NULL));
  CHECK_RESULT(DRAVIK_OK, dravik_show_add_file(show, "later.png", "0.52 motion=pan"));
  /* 1.5 s, 2 s (the show's duration) and 0.52 s at 25 fps: frames 38, 50, 13. */
  CHECK_RESULT(DRAVIK_OK, dravik_show_measure(show, &pictures, &frames, &micros));
  /* 1.5 s is 37.5 frames and counts as 38, so the total is 38 + 50 + 13 = 101. The time follows
     from the whole frames, 101 x 40000 microseconds, and not from the 4.02 s asked for. later.png
     does not exist, which neither adding nor measuring minds. */
  CHECK(pictures == 3 && frames == 101 && micros == 4040000);
  CHECK_RESULT(DRAVIK_OK, dravik_show_measure(show, NULL, NULL, NULL));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_show_measure(NULL, &pictures, &frames, &micros));
  dravik_show_destroy(show);
  /* length= scales the plan as the show. */
  show = Show("fps=25 length=10");
  CHECK_RESULT(DRAVIK_OK, dravik_show_add_pixels(show, pixels, 240, 10, 8, 0, 0, 0, "1"));
  CHECK_RESULT(DRAVIK_OK, dravik_show_add_pixels(show, pixels, 240, 10, 8, 0, 0, 0, "3"));
  CHECK_RESULT(DRAVIK_OK, dravik_show_measure(show, &pictures, &frames, &micros));
  /* The pictures ask for 1 s and 3 s, 4 s in all, and are stretched to the 10 s set: 250 frames at
     25 fps. */
  CHECK(pictures == 2 && frames == 250 && micros == 10000000);
  dravik_show_destroy(show);
  free(stepped);
  free(pixels);
}

/* One picture in every layout the door takes gives one stream. */
static void Layouts(void) {
  /* A row is 21 x 3 = 63 bytes, so a step of 70 leaves 7 bytes between rows. The odd width and
     height and the uneven row length give a wrong row offset no chance to come out right. */
  enum {
    kW = 21,
    kH = 13,
    kStep = 70
  };
  uint8_t* bgr = Gradient(kW, kH);
  uint8_t* stepped = (uint8_t*)malloc((size_t)kStep * kH);
  /* With the reference, which is BGR and bottom-up, these make up all four pairings of channel
     order and row order. */
  static const struct {
    int32_t channels, layout, step;
  } layouts[] = {{DRAVIK_SHOW_RGB, DRAVIK_LAYOUT_TOP_DOWN, kStep},
                 {DRAVIK_SHOW_BGR, DRAVIK_LAYOUT_TOP_DOWN, 0},
                 {DRAVIK_SHOW_RGB, DRAVIK_LAYOUT_BOTTOM_UP, kStep}};
  size_t i;
  int x, y;
  dravik_show* show = Show("size=32x24 fps=10 background=#102030");
  CHECK_RESULT(DRAVIK_OK, dravik_show_add_pixels(show, bgr, 3 * kW * kH, kW, kH, 0, DRAVIK_SHOW_BGR,
                                                 DRAVIK_LAYOUT_BOTTOM_UP, "0.3"));
  CHECK_RESULT(DRAVIK_OK, dravik_show_write_file(show, "reference.y4m", NULL, NULL, NULL));
  dravik_show_destroy(show);
  if (stepped == NULL) abort();
  for (i = 0; i < sizeof layouts / sizeof layouts[0]; ++i) {
    const int packed = layouts[i].step == 0;
    const int step = packed ? 3 * kW : layouts[i].step;
    /* Fills the gaps between rows with a value of their own, so a reader that took them for pixels
       would give another stream. */
    memset(stepped, 0xEE, (size_t)kStep * kH);
    for (y = 0; y < kH; ++y) {
      /* Row y of the reference is the y-th from the bottom. */
      const int stored = layouts[i].layout == DRAVIK_LAYOUT_BOTTOM_UP ? y : kH - 1 - y;
      for (x = 0; x < kW; ++x) {
        const uint8_t* from = bgr + (size_t)(y * kW + x) * 3;
        uint8_t* to = stepped + (size_t)stored * step + (size_t)x * 3;
        const int rgb = layouts[i].channels == DRAVIK_SHOW_RGB;
        to[0] = from[rgb ? 2 : 0];
        to[1] = from[1];
        to[2] = from[rgb ? 0 : 2];
      }
    }
    show = Show("size=32x24 fps=10 background=#102030");
    /* The byte count ends at the last row's pixels: 12 x 70 + 63 = 903 with the step, 12 x 63 + 63
       = 819 packed. */
    CHECK_RESULT(DRAVIK_OK,
                 dravik_show_add_pixels(show, stepped, (uint64_t)(kH - 1) * step + 3 * kW, kW, kH,
                                        layouts[i].step, layouts[i].channels, layouts[i].layout, "0.3"));
    CHECK_RESULT(DRAVIK_OK, dravik_show_write_file(show, "layout.y4m", NULL, NULL, NULL));
    CHECK(SameBytes("reference.y4m", "layout.y4m"));
    dravik_show_destroy(show);
  }
  free(stepped);
  free(bgr);
}

/* A show that cannot be written as set touches no file. */
static void Refusals(void) {
  uint8_t* pixels = Gradient(10, 8);
  dravik_show* show = Show("size=32x24");
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_show_write_file(show, "empty.y4m", NULL, NULL, NULL));
  CHECK_ERROR_NAMES("no pictures");
  CHECK(!Exists("empty.y4m"));
  CHECK_RESULT(DRAVIK_OK, dravik_show_add_pixels(show, pixels, 240, 10, 8, 0, 0, 0, "0.2"));
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_show_write_file(show, "photo.jpg", NULL, NULL, NULL));
  CHECK_ERROR_NAMES("photo.jpg");
  CHECK(!Exists("photo.jpg"));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_show_write_file(show, NULL, NULL, NULL, NULL));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_show_write_file(NULL, "x.y4m", NULL, NULL, NULL));
  /* An earlier stream stays when a picture cannot be read. */
  WriteText("earlier.y4m", "earlier");
  CHECK_RESULT(DRAVIK_OK, dravik_show_add_file(show, "missing.png", "0.2"));
  /* The missing file comes second, after a picture that is there, and was accepted when added: it
     is opened only when the show is written, so the failure is one of I/O. */
  CHECK_RESULT(DRAVIK_ERROR_IO, dravik_show_write_file(show, "earlier.y4m", NULL, NULL, NULL));
  CHECK_ERROR_NAMES("missing.png");
  {
    Bytes kept = ReadAll("earlier.y4m");
    /* The size is compared first, so memcmp reads no further than the 7 bytes that must be there. */
    CHECK(kept.size == 7 && memcmp(kept.data, "earlier", 7) == 0);
    free(kept.data);
  }
  dravik_show_destroy(show);
  /* With keep-going the picture is skipped, and said so. */
  show = Show("size=32x24 keep-going");
  CHECK_RESULT(DRAVIK_OK, dravik_show_add_file(show, "missing.png", "0.2"));
  CHECK_RESULT(DRAVIK_OK, dravik_show_add_pixels(show, pixels, 240, 10, 8, 0, 0, 0, "0.2"));
  CHECK_RESULT(DRAVIK_OK, dravik_show_write_file(show, "earlier.y4m", NULL, NULL, NULL));
  /* Compares only the 21 characters up to the reason, whose wording is left open. */
  CHECK(strncmp(dravik_show_warnings(show), "skipped missing.png: ", 21) == 0);
  CHECK(strcmp(dravik_show_warnings(NULL), "") == 0);
  dravik_show_destroy(show);
  /* A finished video's settings need a video to write. */
  show = Show("codec=h264");
  CHECK_RESULT(DRAVIK_OK, dravik_show_add_pixels(show, pixels, 240, 10, 8, 0, 0, 0, "0.2"));
  CHECK_RESULT(DRAVIK_ERROR_REFUSED, dravik_show_write_file(show, "show.y4m", NULL, NULL, NULL));
  CHECK_ERROR_NAMES("--codec is for a finished video");
  CHECK(!Exists("show.y4m"));
  dravik_show_destroy(show);
  free(pixels);
}

typedef struct Progress {
  int64_t calls, written, total;
  dravik_event* cancelAt; /* set once this many frames are out */
  /* Counts frames, and is looked at only when cancelAt is set. */
  int64_t cancelAfter;
} Progress;

/* Runs during dravik_show_write_file, with the Progress given there as its context. Setting the
   event from here cancels the write at a known point, without a second thread. */
static void DRAVIK_CALL OnProgress(int64_t written, int64_t total, void* context) {
  Progress* progress = (Progress*)context;
  /* Compares with the count of the call before, so the count may stand still but not go back. */
  CHECK(written >= progress->written && written <= total);
  ++progress->calls;
  progress->written = written;
  progress->total = total;
  if (progress->cancelAt && written >= progress->cancelAfter) dravik_event_set(progress->cancelAt);
}

static void ProgressAndCancel(void) {
  uint8_t* pixels = Gradient(10, 8);
  Progress progress = {0, 0, 0, NULL, 0};
  int64_t frames = 0;
  dravik_event* cancel = dravik_event_create();
  /* Both shows must come to 2 x 2 s x 25 = 100 frames: a crossfade takes its time from the
     pictures and adds none. */
  const char* settings[] = {"size=32x24 fps=25", "size=32x24 fps=25 crossfade=0.4"};
  size_t i;
  for (i = 0; i < 2; ++i) {
    dravik_show* show = Show(settings[i]);
    Bytes stream;
    CHECK_RESULT(DRAVIK_OK, dravik_show_add_pixels(show, pixels, 240, 10, 8, 0, 0, 0, "2"));
    CHECK_RESULT(DRAVIK_OK, dravik_show_add_pixels(show, pixels, 240, 10, 8, 0, 1, 0, "2"));
    CHECK_RESULT(DRAVIK_OK, dravik_show_measure(show, NULL, &frames, NULL));
    /* Needed before every write: a count of 100 left from the last one would fail OnProgress's
       first comparison. It also clears cancelAt, so this write runs to its end although it is
       given the event. */
    memset(&progress, 0, sizeof progress);
    CHECK_RESULT(DRAVIK_OK, dravik_show_write_file(show, "whole.y4m", OnProgress, &progress, cancel));
    CHECK(frames == 100 && progress.calls > 0 && progress.written == frames && progress.total == frames);
    /* Cancelled part way: a stream of whole frames, fewer than the show's. */
    memset(&progress, 0, sizeof progress);
    progress.cancelAt = cancel;
    progress.cancelAfter = 10;
    CHECK_RESULT(DRAVIK_SHOW_CANCELLED,
                 dravik_show_write_file(show, "cut.y4m", OnProgress, &progress, cancel));
    CHECK_ERROR_NAMES("cancelled");
    stream = ReadAll("cut.y4m");
    {
      const uint8_t* end = stream.data ? (const uint8_t*)memchr(stream.data, '\n', stream.size) : NULL;
      const size_t header = end ? (size_t)(end - stream.data) + 1 : 0;
      /* A frame is "FRAME" and a newline, 6 bytes, then a full-size luma plane and two
         quarter-size chroma planes: 6 + 1152 = 1158 bytes. */
      const size_t record = 6 + 32 * 24 * 3 / 2;
      CHECK(header > 0 && (stream.size - header) % record == 0);
      /* At least 10, because the event is set only once 10 frames are reported written. How many
         more follow before the write stops is left open. */
      CHECK((stream.size - header) / record >= 10 && (stream.size - header) / record < 100);
    }
    free(stream.data);
    /* The next round passes the same event to a write that must finish, and an event still set
       would cancel it. */
    dravik_event_reset(cancel);
    dravik_show_destroy(show);
  }
  dravik_event_close(cancel);
  free(pixels);
}

/* Into a handle the host made: the bytes of a file written by path. */
static void OutputHandle(void) {
  uint8_t* pixels = Gradient(10, 8);
  dravik_show* show = Show("size=32x24 fps=25 motion=zoom-in");
  dravik_event* event = dravik_event_create();
  CHECK_RESULT(DRAVIK_OK, dravik_show_add_pixels(show, pixels, 240, 10, 8, 0, 0, 0, "0.4"));
  CHECK_RESULT(DRAVIK_OK, dravik_show_write_file(show, "by_path.y4m", NULL, NULL, NULL));
  /* The call takes the handle over and closes it, so none is kept here. The same show is written a
     second time, so the first writing must have left it as it was. */
  CHECK_RESULT(DRAVIK_OK, dravik_show_write_output(show, OpenOutput("by_handle.y4m"), NULL, NULL, NULL));
  CHECK(SameBytes("by_path.y4m", "by_handle.y4m"));
  /* Refused outputs are closed too (an event is no output). */
  CHECK_RESULT(DRAVIK_ERROR_IO, dravik_show_write_output(show, event, NULL, NULL, NULL));
  CHECK_RESULT(DRAVIK_ERROR_ARGUMENT, dravik_show_write_output(show, NULL, NULL, NULL, NULL));
  dravik_show_destroy(show);
  free(pixels);
}

/* The names are what the command line gives as GROUP. */
static const TestGroup groups[] = {
    {"settings", Settings},
    {"pictures", Pictures},
    {"layouts", Layouts},
    {"refusals", Refusals},
    {"progress_and_cancel", ProgressAndCancel},
    {"output_handle", OutputHandle},
};

int main(int argc, char** argv) {
  int status;
  /* Handled before the working folder changes, so a relative DIR is still taken from where the
     program was started. */
  if (argc == 3 && strcmp(argv[1], "stream") == 0) return WriteStreamAndFiles(argv[2]);
  EnterOwnFolder();
  status = RunGroups(groups, sizeof groups / sizeof groups[0], argc < 2 ? NULL : argv[1]);
  LeaveOwnFolder();
  return status;
}
