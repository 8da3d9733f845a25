/* dravik_show_c.h: the show engine through a plain-C door, for hosts of any
   compiler and language (C, C++ of another compiler, Python through ctypes).

   WHAT IT IS
   The slideshow that the dravik program makes, from a host: pictures by
   path (BMP, JPEG, PNG, WebP, TIFF, HEIC, AVIF) or by pixels, each fitted
   into the frame, with crossfades, fades, transitions, pan and zoom and
   captions if asked, written as a YUV4MPEG2 stream to a file or a handle,
   or (where the program can) as a finished video (show.mp4). The settings
   are the program's own, as text: "size=1280x720 fps=25 crossfade=1" means
   what `dravik --size 1280x720 --fps 25 --crossfade 1` means, and a
   picture's settings are what a --list line holds after its path (see the
   program's README for every key). The program and this door run one
   engine: the same show gives the same bytes through both.

   BUILD AND LINK
   Windows: link dravik_show.lib (MSVC) or libdravik_show.dll.a (MinGW), ship
            dravik_show.dll beside Dravik.dll and tessaline.dll. The names
            are exported undecorated.
   Linux:   link libdravik_show.so (and libdravik.so for dravik_c.h's
            calls, as the events).
   The header includes dravik_c.h, whose conventions hold here: plain C,
   fixed-width types, the C calling convention (DRAVIK_CALL), result codes,
   no exceptions, the events of dravik_event_create.

   USAGE
     dravik_show* show = NULL;
     dravik_show_create("size=1280x720 fps=25 crossfade=1 motion=auto", &show);
     dravik_show_add_file(show, "harbour.jpg", "6 caption=\"Harbour\"");
     dravik_show_add_pixels(show, rgb, rgb_bytes, w, h, 0, DRAVIK_SHOW_RGB,
                            DRAVIK_LAYOUT_TOP_DOWN, "3");
     if (dravik_show_write_file(show, "show.y4m", NULL, NULL, cancel) != DRAVIK_OK)
       fprintf(stderr, "%s\n", dravik_show_last_error());
     dravik_show_destroy(show);

   Every call, in one place:
     int32_t     dravik_show_create(const char* settings, dravik_show** show);
     void        dravik_show_destroy(dravik_show* show);
     int32_t     dravik_show_add_file(dravik_show* show, const char* path,
                                      const char* settings);
     int32_t     dravik_show_add_pixels(dravik_show* show, const uint8_t* pixels,
                                        uint64_t pixels_bytes, int32_t width,
                                        int32_t height, int32_t row_step,
                                        int32_t channels, int32_t layout,
                                        const char* settings);
     int32_t     dravik_show_measure(dravik_show* show, int32_t* pictures,
                                     int64_t* frames, int64_t* micros);
     int32_t     dravik_show_write_file(dravik_show* show, const char* path,
                                        dravik_show_progress progress, void* context,
                                        dravik_event* cancel);
     int32_t     dravik_show_write_output(dravik_show* show, void* output,
                                          dravik_show_progress progress, void* context,
                                          dravik_event* cancel);
     const char* dravik_show_warnings(const dravik_show* show);
     const char* dravik_show_last_error(void);

   SETTINGS TEXT
   Words apart at blanks: KEY=VALUE, or KEY alone for a setting that takes
   no value (raw, keep-going, invert, audio-loop, fit-to-audio, pal, ntsc).
   A value with blanks is quoted, as on a list line: caption="Our summer",
   with \" for a quote and \\ for a backslash. Text is UTF-8. The program's
   own options (help, version, output, quiet, storyboard) are no settings.

   PIXEL MEMORY
   dravik_show_add_pixels takes width x height pixels of 3 bytes, blue,
   green, red (DRAVIK_SHOW_BGR) or red, green, blue (DRAVIK_SHOW_RGB). The
   first byte is the first pixel of the row stored first: the top row for
   DRAVIK_LAYOUT_TOP_DOWN, the bottom row for DRAVIK_LAYOUT_BOTTOM_UP (a
   Windows bitmap). Rows start row_step bytes apart (0: packed, 3 x width),
   so the last byte read is at (height - 1) x row_step + 3 x width - 1.
   The pixels are copied: the buffer is the host's again when the call
   returns.

   RESULTS
   DRAVIK_OK, DRAVIK_SHOW_CANCELLED (a positive code: the cancel event was
   set and the stream ends on a whole frame) or a negative code of
   dravik_c.h. After any result but DRAVIK_OK, dravik_show_last_error says
   in words what happened, naming the picture and its setting.

   THREADS
   One show is used by one thread at a time; shows are independent. The
   progress function is called on the thread that writes the show. The
   cancel event may be set from any thread.
*/
#ifndef DRAVIK_SHOW_C_H
#define DRAVIK_SHOW_C_H

#include "dravik_c.h"

#if defined(DRAVIK_STATIC)
#  define DRAVIK_SHOW_API
#elif defined(_WIN32)
#  if defined(DRAVIK_SHOW_BUILDING)
#    define DRAVIK_SHOW_API __declspec(dllexport)
#  else
#    define DRAVIK_SHOW_API __declspec(dllimport)
#  endif
#else
#  define DRAVIK_SHOW_API __attribute__((visibility("default")))
#endif

/* The cancel event stopped the show: what was written is a stream of whole
   frames (a finished video up to there). */
#define DRAVIK_SHOW_CANCELLED 1

/* For dravik_show_add_pixels (layouts: DRAVIK_LAYOUT_TOP_DOWN and
   DRAVIK_LAYOUT_BOTTOM_UP of dravik_c.h). */
#define DRAVIK_SHOW_BGR 0 /* blue, green, red */
#define DRAVIK_SHOW_RGB 1 /* red, green, blue */

typedef struct dravik_show dravik_show;

/* Told how far the show is: the frames written so far and the frames of the
   whole show (less those of pictures skipped with keep-going). */
typedef void(DRAVIK_CALL* dravik_show_progress)(int64_t frames_written, int64_t frames_total, void* context);

#ifdef __cplusplus
extern "C" {
#endif

/* A new show of no pictures with the show-wide settings (SETTINGS TEXT;
   null or "" for the defaults: NTSC, 720 x 480, 5 seconds a picture).
   list=FILE adds the pictures of a list file.
     DRAVIK_OK              *show made;
     DRAVIK_ERROR_ARGUMENT  show null;
     DRAVIK_ERROR_REFUSED   a setting that cannot be used (*show null);
     DRAVIK_ERROR_NO_MEMORY memory ran out (*show null). */
DRAVIK_SHOW_API int32_t DRAVIK_CALL dravik_show_create(const char* settings, dravik_show** show);

/* Releases the show. Null is ignored. */
DRAVIK_SHOW_API void DRAVIK_CALL dravik_show_destroy(dravik_show* show);

/* Adds the picture file at path (UTF-8; read when the show is written), or
   a folder's pictures (as the program takes a folder: recursive=, sort=,
   shuffle= and loop= of the settings apply), with
   its settings: what a list line holds after its path, an optional
   duration in seconds, then KEY=VALUE settings ("6 crossfade=1
   motion=zoom-in"); null or "" for none.
     DRAVIK_OK              added;
     DRAVIK_ERROR_ARGUMENT  show or path null;
     DRAVIK_ERROR_REFUSED   a duration or setting that cannot be used
                            (nothing added). */
DRAVIK_SHOW_API int32_t DRAVIK_CALL dravik_show_add_file(dravik_show* show, const char* path,
                                                         const char* settings);

/* Adds a picture by its pixels (PIXEL MEMORY), with settings as
   dravik_show_add_file; messages call it "picture N", N its place among
   the pictures added. Checked in this order, before anything is read:
     DRAVIK_ERROR_ARGUMENT  show or pixels null;
     DRAVIK_ERROR_REFUSED   width or height not positive, a picture above
                            1 GiB, row_step neither 0 nor at least
                            3 x width, an unknown channels or layout;
     DRAVIK_ERROR_ARGUMENT  pixels_bytes below what the sizes need;
     DRAVIK_ERROR_REFUSED   a duration or setting that cannot be used;
     DRAVIK_ERROR_NO_MEMORY no memory for the copy;
     DRAVIK_OK              added. */
DRAVIK_SHOW_API int32_t DRAVIK_CALL dravik_show_add_pixels(dravik_show* show, const uint8_t* pixels,
                                                           uint64_t pixels_bytes, int32_t width,
                                                           int32_t height, int32_t row_step, int32_t channels,
                                                           int32_t layout, const char* settings);

/* The show's plan, without reading a picture: the pictures (a folder's
   and a list's counted one by one, repeats of loop= too, title cards not),
   the frames of the stream and its running time in microseconds (frames
   over the rate), with length= or fit-to-audio applied. Any pointer may be
   null.
     DRAVIK_OK              stored;
     DRAVIK_ERROR_ARGUMENT  show null;
     DRAVIK_ERROR_REFUSED   the show is too long, a folder holds no
                            picture, or its music cannot be read
                            (fit-to-audio);
     DRAVIK_ERROR_IO        a folder cannot be listed. */
DRAVIK_SHOW_API int32_t DRAVIK_CALL dravik_show_measure(dravik_show* show, int32_t* pictures, int64_t* frames,
                                                        int64_t* micros);

/* Writes the show to the file at path (UTF-8), under a temporary name until
   the show ends, so that a failed show leaves an earlier file as it was;
   "-" is standard output; a name as show.mp4 (.mkv, .webm, .mov, .mpg) is a
   finished video where the build has the encoder. progress (may be null)
   is called with context as the frames go out; cancel (may be null) ends
   the show after the frame being written. The show may be written again.
     DRAVIK_OK              written;
     DRAVIK_SHOW_CANCELLED  cancelled: a stream of whole frames;
     DRAVIK_ERROR_ARGUMENT  show or path null;
     DRAVIK_ERROR_REFUSED   the show cannot be written as set (no picture,
                            too long, its output one of its pictures or
                            named as a picture, an encoder setting without
                            a video name): nothing was touched;
     DRAVIK_ERROR_IO        a picture could not be read, a folder listed,
                            or the output made or written;
     DRAVIK_ERROR_NO_MEMORY memory ran out. */
DRAVIK_SHOW_API int32_t DRAVIK_CALL dravik_show_write_file(dravik_show* show, const char* path,
                                                           dravik_show_progress progress, void* context,
                                                           dravik_event* cancel);

/* Writes the stream into an output as dravik_c.h's openings take it (on
   Windows a file or pipe HANDLE open for writing, on Linux one made by
   dravik_output_from_fd), which the show adopts: it is closed when the
   call returns, whatever the result (also when output is of another kind,
   an event, and is refused). Results as dravik_show_write_file, output for
   path; a finished video needs a file name. */
DRAVIK_SHOW_API int32_t DRAVIK_CALL dravik_show_write_output(dravik_show* show, void* output,
                                                             dravik_show_progress progress, void* context,
                                                             dravik_event* cancel);

/* The warnings of the show's last write, one a line, each ending in a line
   feed: a picture skipped with keep-going ("skipped a.jpg: ..."), one whose
   time gives it no frame, a stream larger than its disk's free space; ""
   for none. Valid until the show's next write or its destruction. Never
   null (a null show gives ""). */
DRAVIK_SHOW_API const char* DRAVIK_CALL dravik_show_warnings(const dravik_show* show);

/* The text of this thread's last dravik_show_ call that did not return
   DRAVIK_OK, in English, UTF-8 ("harbour.jpg: not a picture file"); ""
   before any. Valid until the thread's next dravik_show_ call. Never null. */
DRAVIK_SHOW_API const char* DRAVIK_CALL dravik_show_last_error(void);

#ifdef __cplusplus
}
#endif

#endif /* DRAVIK_SHOW_C_H */
