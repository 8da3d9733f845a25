/* dravik_c.h: the plain-C door to Dravik, for hosts of any compiler and
   language (C, C++ of another compiler, Python through ctypes).

   WHAT IT IS
   The same writer as the class CDravik of Dravik.h, behind an opaque handle:
   open an output, append 24-bit pictures with a repeat count, close. Every
   call here is a thin function over the class; Dravik.h describes what the
   writer does, this header what each call returns.

   BUILD AND LINK
   Windows: link Dravik.lib (MSVC) or libDravik.dll.a (MinGW), ship Dravik.dll
            and tessaline.dll beside the host. The names below are exported
            undecorated, so a host may also load them with GetProcAddress.
   Linux:   link libdravik.so.
   Define DRAVIK_STATIC when linking the library statically.
   The header needs nothing but <stdint.h> and <stddef.h>; it is C89 apart
   from those and compiles as C++ too.

   NAMING AND CALLING CONVENTION
   Functions are dravik_<object>_<verb> (dravik_writer_append), types
   dravik_<name>, constants DRAVIK_<NAME>. Every function uses the C calling
   convention (__cdecl on Windows, also for 32-bit hosts whose default is
   another), takes and returns only fixed-width integers, pointers and
   doubles, and never lets an exception or a C++ type cross it.

   USAGE
     dravik_writer* writer = dravik_writer_create(DRAVIK_FRAMED);
     dravik_writer_create_file(writer, "show.y4m", 720, 576);
     dravik_writer_append(writer, picture, 3 * w * h, w, h, 125, cancel);
     dravik_writer_close(writer);
     dravik_writer_destroy(writer);

   Every call, in one place:
     uint32_t       dravik_version(void);
     const char*    dravik_version_string(void);
     const char*    dravik_result_text(int32_t result);
     uint32_t       dravik_last_error(void);
     dravik_writer* dravik_writer_create(int32_t framed);
     void           dravik_writer_destroy(dravik_writer* writer);
     int32_t        dravik_writer_create_file(dravik_writer* writer, const char* path,
                                              int32_t width, int32_t height);
     int32_t        dravik_writer_open(dravik_writer* writer, void* output, int32_t width,
                                       int32_t height, int32_t pal, uint32_t background);
     int32_t        dravik_writer_open_interlaced(dravik_writer* writer, void* output,
                                                  int32_t width, int32_t height, int32_t pal,
                                                  uint32_t background, int32_t interlaced,
                                                  int32_t bottom_field_first);
     int32_t        dravik_writer_open_rate(dravik_writer* writer, void* output, int32_t width,
                                            int32_t height, double frames_per_second,
                                            uint32_t background, int32_t retry_header);
     int32_t        dravik_writer_open_stream(dravik_writer* writer, void* output,
                                              const dravik_stream_format* format,
                                              uint32_t background);
     int32_t        dravik_stream_format_fill(dravik_stream_format* format, const char* fps,
                                              int32_t display_width, int32_t display_height);
     int32_t        dravik_letterbox_size(int32_t width, int32_t height, int32_t frame_width,
                                          int32_t frame_height, double pixel_aspect,
                                          int32_t* fitted_width, int32_t* fitted_height);
     int32_t        dravik_writer_frame_size(const dravik_writer* writer, int32_t* width,
                                             int32_t* height, uint64_t* frame_bytes);
     int32_t        dravik_writer_append(dravik_writer* writer, const uint8_t* picture,
                                         uint64_t picture_bytes, int32_t width, int32_t height,
                                         int32_t repeat_count, dravik_event* cancel);
     int32_t        dravik_writer_convert(dravik_writer* writer, const uint8_t* source,
                                          uint64_t source_bytes, uint8_t* frame,
                                          uint64_t frame_bytes);
     int32_t        dravik_writer_copies_written(const dravik_writer* writer, int32_t* copies);
     void           dravik_writer_close(dravik_writer* writer);
     int32_t        dravik_resample(const uint8_t* picture, uint64_t picture_bytes, int32_t width,
                                    int32_t height, int32_t new_width, int32_t new_height,
                                    uint8_t** resampled);
     void           dravik_free(void* buffer);
     dravik_event*  dravik_event_create(void);
     int32_t        dravik_event_set(dravik_event* event);
     int32_t        dravik_event_reset(dravik_event* event);
     void           dravik_event_close(dravik_event* event);
     void           dravik_output_close(void* output);
     int32_t        dravik_display_frame(const uint8_t* frame, uint64_t frame_bytes, int32_t width,
                                         int32_t height, int32_t format, int32_t layout,
                                         uint8_t* pixels, uint64_t pixels_bytes, int32_t pixels_step);
     const uint8_t* dravik_display_palette(void);
   Linux only:
     void*          dravik_output_from_fd(int32_t fd);

   PIXEL MEMORY
   As in Dravik.h: pictures are width x height pixels of 3 bytes, blue, green,
   red, BOTTOM row first, rows of exactly width x 3 bytes. Frames are I420:
   the Y plane (L = width x height bytes), then Cb, then Cr, L / 4 bytes each.
   Background colours are 0x00BBGGRR.

   WRITERS
   A dravik_writer* is a handle, not an address: the library checks it in
   every call. One that was destroyed (or never made) gives
   DRAVIK_ERROR_ARGUMENT, and destroying it again is ignored.

   OUTPUTS
   The handle openings take an output: on Windows a file or pipe HANDLE open
   for writing; on Linux one made by dravik_output_from_fd (or by CreateFileA
   of Dravik.h). A handle of another kind (an event) is refused and not
   adopted. The writer adopts an output: dravik_writer_close closes it,
   dravik_writer_destroy does not.

   RESULTS
   Calls that can fail return DRAVIK_OK (0) or one of the negative codes
   below; dravik_result_text gives each in words. After DRAVIK_ERROR_IO,
   dravik_last_error gives the platform's code (a Win32 error code on both
   systems).

   THREADS
   One writer is used by one thread at a time; writers are independent. An
   event may be set from any thread (on Linux also from a signal handler).
*/
#ifndef DRAVIK_C_H
#define DRAVIK_C_H

#include <stddef.h>
#include <stdint.h>

#include "dravik_common.h"

/* The C door's functions are exported by the library's one export macro. */
#define DRAVIK_C_API DRAVIK_API

/* The version of this header; dravik_version gives the library's. */
#define DRAVIK_VERSION_MAJOR 0
#define DRAVIK_VERSION_MINOR 1
#define DRAVIK_VERSION_PATCH 0

/* Results. */
#define DRAVIK_OK 0
/* A writer that is null or not a live one (destroyed, or never made by
   dravik_writer_create), or a null pointer or too small a buffer where the
   call needs one. Nothing was done. */
#define DRAVIK_ERROR_ARGUMENT (-1)
/* The writer refused the values: a size, rate, format, picture or output
   it cannot use (Dravik.h lists each call's conditions). Nothing was
   written. */
#define DRAVIK_ERROR_REFUSED (-2)
/* Memory ran out. */
#define DRAVIK_ERROR_NO_MEMORY (-3)
/* The system failed a file operation: the file could not be created, or a
   write to the output failed (a closed pipe, a full disk). */
#define DRAVIK_ERROR_IO (-4)
/* The writer has no stream: it was never opened, or closed and not opened
   again, or its last opening could not allocate a frame buffer. */
#define DRAVIK_ERROR_NOT_OPEN (-5)
/* An unexpected failure inside the library. */
#define DRAVIK_ERROR_INTERNAL (-6)

/* For dravik_writer_create. */
#define DRAVIK_RAW 0    /* frames alone, no header, no markers */
#define DRAVIK_FRAMED 1 /* YUV4MPEG2: a header line, "FRAME\n" before each frame */

/* For dravik_stream_format. */
#define DRAVIK_PROGRESSIVE 0        /* "Ip" */
#define DRAVIK_TOP_FIELD_FIRST 1    /* "It" */
#define DRAVIK_BOTTOM_FIELD_FIRST 2 /* "Ib" */
#define DRAVIK_CHROMA_UNSTATED 0    /* no chroma token */
#define DRAVIK_CHROMA_420JPEG 1     /* "C420jpeg" */

/* For dravik_display_frame: the packed pixels made (bytes a pixel, bytes in
   memory from the first), as dravik_display.h describes them. */
#define DRAVIK_PIXELS_BGRA32 0   /* 4: blue, green, red, 0xFF */
#define DRAVIK_PIXELS_RGBA32 1   /* 4: red, green, blue, 0xFF */
#define DRAVIK_PIXELS_BGR24 2    /* 3: blue, green, red */
#define DRAVIK_PIXELS_RGB565 3   /* 2: little-endian word, red in the top 5 bits */
#define DRAVIK_PIXELS_RGB555 4   /* 2: little-endian word, bit 15 zero */
#define DRAVIK_PIXELS_PALETTE8 5 /* 1: an entry of dravik_display_palette */
/* ... and how their rows lie. */
#define DRAVIK_LAYOUT_TOP_DOWN 0  /* width x height, top row first */
#define DRAVIK_LAYOUT_BOTTOM_UP 1 /* width x height, bottom row first (a Windows bitmap) */
#define DRAVIK_LAYOUT_DOUBLED 2   /* 2 x width by 2 x height, interpolated, top row first */

typedef struct dravik_writer dravik_writer;
/* On Windows a dravik_event* is a Win32 event HANDLE: a host may pass any
   event handle of its own as a cancel event. */
typedef struct dravik_event dravik_event;

/* A stream format as a whole, for dravik_writer_open_stream: the one of
   dravik_common.h, whose members have the names below (also in C89):
     width, height            rounded up to a multiple of 4, and even;
     rate_numerator,          frames per second as a fraction, written as
     rate_denominator         given: 24000 and 1001 give "F24000:1001";
     interlacing              DRAVIK_PROGRESSIVE, _TOP_ or _BOTTOM_FIELD_FIRST;
     aspect_numerator,        sample aspect; 0 and 0 = unknown ("A0:0"), 10
     aspect_denominator       and 11 give "A10:11";
     chroma_siting            DRAVIK_CHROMA_UNSTATED or DRAVIK_CHROMA_420JPEG.
   A macro rather than a typedef, so that struct dravik_stream_format names
   it too, as it always has. */
#define dravik_stream_format DravikStreamFormat

#ifdef __cplusplus
extern "C" {
#endif

/* The library's version, (major << 16) | (minor << 8) | patch. Cannot fail. */
DRAVIK_C_API uint32_t DRAVIK_CALL dravik_version(void);

/* The library's version as "major.minor.patch", a static string. */
DRAVIK_C_API const char* DRAVIK_CALL dravik_version_string(void);

/* A static English sentence for a result code; for an unknown code,
   "Unknown result." Never null. */
DRAVIK_C_API const char* DRAVIK_CALL dravik_result_text(int32_t result);

/* The platform's error code (Win32 numbering) of the last failed system
   call of this thread: after DRAVIK_ERROR_IO, what went wrong (e.g. 109, a
   broken pipe; 112, a full disk). */
DRAVIK_C_API uint32_t DRAVIK_CALL dravik_last_error(void);

/* A new writer, framed (DRAVIK_FRAMED, or any non-zero value) or raw
   (DRAVIK_RAW), with a 60 x 30 frame and no output.
     writer  created;
     null    memory ran out, or about a million writers exist already. */
DRAVIK_C_API dravik_writer* DRAVIK_CALL dravik_writer_create(int32_t framed);

/* Releases the writer. An output still held stays open (close first).
   A null, destroyed or unknown writer is ignored. */
DRAVIK_C_API void DRAVIK_CALL dravik_writer_destroy(dravik_writer* writer);

/* Creates (or truncates) the file at `path` and writes the header
   "YUV4MPEG2 W<width> H<height> F30000:1001 Ip A0:0\n", framed writer or
   raw; the width is not rounded.
     DRAVIK_OK              opened, header written;
     DRAVIK_ERROR_ARGUMENT  writer not live, or path null;
     DRAVIK_ERROR_REFUSED   size not positive, odd or too large;
     DRAVIK_ERROR_IO        the file cannot be created, or the header write
                            failed (the file is held: close the writer);
     DRAVIK_ERROR_NO_MEMORY no frame buffer (the file is held). */
DRAVIK_C_API int32_t DRAVIK_CALL dravik_writer_create_file(dravik_writer* writer, const char* path,
                                                           int32_t width, int32_t height);

/* Standard opening: adopts `output` and the size (width rounded up to a
   multiple of 4); pal non-zero gives 25 fps, zero 30000/1001; framed
   writers write the header.
     DRAVIK_OK              opened;
     DRAVIK_ERROR_ARGUMENT  writer not live;
     DRAVIK_ERROR_REFUSED   output null or not a file or pipe, or size not
                            positive, odd or too large (nothing adopted);
     DRAVIK_ERROR_NO_MEMORY no frame buffer (output adopted);
     DRAVIK_ERROR_IO        the header write failed (output adopted). */
DRAVIK_C_API int32_t DRAVIK_CALL dravik_writer_open(dravik_writer* writer, void* output, int32_t width,
                                                    int32_t height, int32_t pal, uint32_t background);

/* Interlaced opening: as dravik_writer_open; interlaced non-zero writes
   "It", or "Ib" with bottom_field_first non-zero. Same results. */
DRAVIK_C_API int32_t DRAVIK_CALL dravik_writer_open_interlaced(dravik_writer* writer, void* output,
                                                               int32_t width, int32_t height, int32_t pal,
                                                               uint32_t background, int32_t interlaced,
                                                               int32_t bottom_field_first);

/* Rate-based opening: as dravik_writer_open with the rate written as
   round(frames_per_second x 1000):1000. With retry_header non-zero a failed
   header write is repeated by the next append.
     DRAVIK_OK              opened;
     DRAVIK_ERROR_ARGUMENT  writer not live;
     DRAVIK_ERROR_REFUSED   output as above, size as above, or a rate that
                            is too large or rounds to 0 (below 0.0005 frames
                            per second, or not a number) (nothing adopted);
     DRAVIK_ERROR_NO_MEMORY no frame buffer (output adopted);
     DRAVIK_ERROR_IO        the header write failed (output adopted). */
DRAVIK_C_API int32_t DRAVIK_CALL dravik_writer_open_rate(dravik_writer* writer, void* output, int32_t width,
                                                         int32_t height, double frames_per_second,
                                                         uint32_t background, int32_t retry_header);

/* Stream-format opening: adopts `output` and the format's size (width
   rounded up to a multiple of 4); framed writers write the format's header,
   e.g. "YUV4MPEG2 W720 H480 F24000:1001 Ip A10:11 C420jpeg\n". Never
   retries a header.
     DRAVIK_OK              opened;
     DRAVIK_ERROR_ARGUMENT  writer not live, or format null;
     DRAVIK_ERROR_REFUSED   output as above; size not positive, odd or too
                            large; a rate term not positive; an aspect with
                            one term 0 or a term negative; an unknown
                            interlacing or chroma siting (nothing adopted);
     DRAVIK_ERROR_NO_MEMORY no frame buffer (output adopted);
     DRAVIK_ERROR_IO        the header write failed (output adopted). */
DRAVIK_C_API int32_t DRAVIK_CALL dravik_writer_open_stream(dravik_writer* writer, void* output,
                                                           const dravik_stream_format* format,
                                                           uint32_t background);

/* Sets a format's rate and sample aspect from the words a user gives them,
   meaning by them what the dravik program's --fps and --aspect mean:
   fps             frames per second as text: "30000/1001" as it is, a
                   decimal ("25", "12.5") as written, except that one within
                   0.005 of N x 1000/1001 is that rate ("23.976" and
                   "23.98" give 24000/1001, "29.97" 30000/1001); reduced;
                   more than 0 and at most 1000, the numerator at most
                   1000000. Null keeps the format's rate.
   display_width,  the shape of the whole picture on the screen (16 and 9):
   display_height  the sample aspect that gives it over the format's width
                   (rounded up to a multiple of 4) and height; DVD's values
                   for 720 or 704 by 480 or 576 at 4:3 and 16:9 (10:11,
                   40:33, 59:54, 118:81), else the exact ratio reduced, its
                   terms at most 65535. 0 and 0 keep the format's aspect.
     DRAVIK_OK              set;
     DRAVIK_ERROR_ARGUMENT  format null;
     DRAVIK_ERROR_REFUSED   fps not such a rate, a display term not
                            positive, or a display aspect over a format
                            whose size is not positive (nothing set). */
DRAVIK_C_API int32_t DRAVIK_CALL dravik_stream_format_fill(dravik_stream_format* format, const char* fps,
                                                           int32_t display_width, int32_t display_height);

/* The size a picture of width x height is resampled to for the dravik
   program's --fit letterbox: the largest inside the frame that keeps the
   picture's shape on the screen, where a frame pixel is pixel_aspect times
   as wide as high (the sample aspect's terms divided, 1 when unknown); the
   width is one that dravik_resample keeps inside the frame. Appended, the
   resampled picture is centred on the background.
     DRAVIK_OK              stored (each side at least 1);
     DRAVIK_ERROR_ARGUMENT  fitted_width or fitted_height null;
     DRAVIK_ERROR_REFUSED   a size not positive, a frame narrower than 4, or
                            pixel_aspect not a positive number. */
DRAVIK_C_API int32_t DRAVIK_CALL dravik_letterbox_size(int32_t width, int32_t height, int32_t frame_width,
                                                       int32_t frame_height, double pixel_aspect,
                                                       int32_t* fitted_width, int32_t* fitted_height);

/* The current frame size and the bytes of one I420 frame; any of the three
   pointers may be null.
     DRAVIK_OK              stored;
     DRAVIK_ERROR_ARGUMENT  writer not live. */
DRAVIK_C_API int32_t DRAVIK_CALL dravik_writer_frame_size(const dravik_writer* writer, int32_t* width,
                                                          int32_t* height, uint64_t* frame_bytes);

/* Fits the picture of width x height pixels (3 x width x height bytes,
   bottom row first; picture_bytes is how many the caller holds) into the
   frame (as it is at the frame size, centred on the background when no
   larger, stretched when larger), converts it once and writes repeat_count
   copies, polling `cancel` (may be null) before each. The checks run in the
   order below, before anything is read, written or allocated:
     DRAVIK_ERROR_ARGUMENT  writer not live, or picture null;
     DRAVIK_ERROR_REFUSED   width or height not positive, or 3 x width x
                            height above 2^31 - 1;
     DRAVIK_ERROR_ARGUMENT  picture_bytes below 3 x width x height;
     DRAVIK_ERROR_NOT_OPEN  no stream: never opened, closed, or no frame
                            buffer;
   and then:
     DRAVIK_OK              every copy written, or a cancel stopped it, or
                            repeat_count <= 0;
     DRAVIK_ERROR_NOT_OPEN  no working buffer, or no canvas for a picture
                            not of the frame size (the opening could not
                            allocate them): nothing written;
     DRAVIK_ERROR_NO_MEMORY a larger picture cannot be stretched for want
                            of memory: nothing written;
     DRAVIK_ERROR_IO        a write failed; no further copy was written. */
DRAVIK_C_API int32_t DRAVIK_CALL dravik_writer_append(dravik_writer* writer, const uint8_t* picture,
                                                      uint64_t picture_bytes, int32_t width, int32_t height,
                                                      int32_t repeat_count, dravik_event* cancel);

/* Converts a picture of exactly the frame size (3 x L bytes) into one I420
   frame (L + 2 x (L / 4) bytes), writing nothing to the output.
     DRAVIK_OK              converted;
     DRAVIK_ERROR_ARGUMENT  writer not live, a null pointer, or
                            source_bytes or frame_bytes below the sizes
                            above (nothing written);
     DRAVIK_ERROR_NOT_OPEN  no stream (never opened, or closed), or no
                            working buffer (nothing written). */
DRAVIK_C_API int32_t DRAVIK_CALL dravik_writer_convert(dravik_writer* writer, const uint8_t* source,
                                                       uint64_t source_bytes, uint8_t* frame,
                                                       uint64_t frame_bytes);

/* The copies (frame records) that this thread's last call on the writer
   wrote whole, exactly, into files and pipes alike: after an append that
   a cancel stopped, those before the cancel; after DRAVIK_ERROR_IO, those
   before the write that failed; 0 after a call that writes none, and when
   this thread made no call on the writer. A call that this door refused
   before the writer saw it (DRAVIK_ERROR_ARGUMENT, an output of the wrong
   kind) leaves the count of the call before.
     DRAVIK_OK              stored;
     DRAVIK_ERROR_ARGUMENT  writer not live, or copies null. */
DRAVIK_C_API int32_t DRAVIK_CALL dravik_writer_copies_written(const dravik_writer* writer, int32_t* copies);

/* Ends the stream: closes the output held (if any) and releases the frame
   buffer, which the next opening allocates again. A writer that is null or
   not live is ignored. */
DRAVIK_C_API void DRAVIK_CALL dravik_writer_close(dravik_writer* writer);

/* Scales a picture of width x |height| pixels (3 bytes each, rows of
   width x 3 bytes, row order kept; picture_bytes is how many the caller
   holds) to W x new_height pixels, W = new_width rounded up to a multiple
   of 4, into a new buffer stored in *resampled; release it with dravik_free
   (never the host's own free). Checked in this order, before anything is
   read or allocated; on any failure *resampled is null:
     DRAVIK_ERROR_ARGUMENT  picture or resampled null;
     DRAVIK_ERROR_REFUSED   width, |height|, new_width or new_height not
                            positive, or either picture above 2^31 - 1
                            bytes;
     DRAVIK_ERROR_ARGUMENT  picture_bytes below 3 x width x |height|;
   and then:
     DRAVIK_OK              scaled;
     DRAVIK_ERROR_REFUSED   the buffer cannot be had. */
DRAVIK_C_API int32_t DRAVIK_CALL dravik_resample(const uint8_t* picture, uint64_t picture_bytes,
                                                 int32_t width, int32_t height, int32_t new_width,
                                                 int32_t new_height, uint8_t** resampled);

/* Releases a buffer that the library returned. Null is ignored. */
DRAVIK_C_API void DRAVIK_CALL dravik_free(void* buffer);

/* A cancel event: manual reset, not set.
     event  created;
     null   the system could not make one. */
DRAVIK_C_API dravik_event* DRAVIK_CALL dravik_event_create(void);

/* Sets the event: an append in progress stops before its next copy, and
   every later append writes nothing until the event is reset.
     DRAVIK_OK              set;
     DRAVIK_ERROR_ARGUMENT  event null or not an event. */
DRAVIK_C_API int32_t DRAVIK_CALL dravik_event_set(dravik_event* event);

/* Clears the event. Results as dravik_event_set. */
DRAVIK_C_API int32_t DRAVIK_CALL dravik_event_reset(dravik_event* event);

/* Releases the event. Null is ignored. */
DRAVIK_C_API void DRAVIK_CALL dravik_event_close(dravik_event* event);

/* Closes an output that no writer adopted (a writer's own is closed by
   dravik_writer_close). Null is ignored. */
DRAVIK_C_API void DRAVIK_CALL dravik_output_close(void* output);

/* Turns one I420 frame into packed pixels for a screen or a bitmap, with
   the converters of dravik_display.h (which also takes planes with steps of
   their own). The frame is a Y plane of width x height bytes, then Cb, then
   Cr, each ((width + 1) / 2) x ((height + 1) / 2) bytes: for even sizes the
   frames the writer makes. Rows of `pixels` are pixels_step bytes apart, or
   packed when pixels_step is 0; the call writes each row's pixels and
   nothing between rows.
     DRAVIK_OK              written;
     DRAVIK_ERROR_ARGUMENT  frame or pixels null, or frame_bytes or
                            pixels_bytes below what the sizes need (nothing
                            written);
     DRAVIK_ERROR_REFUSED   width or height not positive or too large, a
                            pixels_step below a packed row, or an unknown
                            format or layout (nothing written). */
DRAVIK_C_API int32_t DRAVIK_CALL dravik_display_frame(const uint8_t* frame, uint64_t frame_bytes,
                                                      int32_t width, int32_t height, int32_t format,
                                                      int32_t layout, uint8_t* pixels, uint64_t pixels_bytes,
                                                      int32_t pixels_step);

/* The 256 colours of DRAVIK_PIXELS_PALETTE8: 3 bytes each, red, green,
   blue, in index order; static. Never null. */
DRAVIK_C_API const uint8_t* DRAVIK_CALL dravik_display_palette(void);

#if !defined(_WIN32)
/* Wraps a descriptor open for writing (a file, a pipe, stdout) as an
   output; the writer that adopts it closes the descriptor, and so does
   dravik_output_close. On null the descriptor stays the caller's, and
   dravik_last_error says why:
     output  made;
     null    fd negative or not an open descriptor (6, an invalid handle);
     null    the process holds about a million outputs and events (4, too
             many open files);
     null    memory ran out (8, not enough memory). */
DRAVIK_C_API void* DRAVIK_CALL dravik_output_from_fd(int32_t fd);
#endif

#ifdef __cplusplus
}
#endif

#endif /* DRAVIK_C_H */
