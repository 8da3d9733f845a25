/* Dravik: still pictures in, an uncompressed YUV4MPEG2 stream out.

   WHAT IT IS
   A writer (class CDravik) that opens an output, takes one 24-bit picture at a
   time with a repeat count, fits it into the frame (centred on a background
   colour, or stretched when larger), converts it once to planar YCbCr 4:2:0
   and writes it as many times as asked, polling a cancel event before every
   copy. ResampleBitmap pre-scales a picture into a new buffer.

   BUILD AND LINK
   Windows: link Dravik.lib, ship Dravik.dll and tessaline.dll beside the host.
   Linux:   link libdravik.so (it needs libtessaline.so at run time). On Linux
            this header also declares (through dravik_win32.h, which it
            includes) the small Win32 subset that the library uses (handles,
            files, events, debug output), so a host written for Windows
            against this header builds unchanged.
   The class needs a host built with the same compiler family (MinGW's
   GCC or Clang on Windows). Hosts of other compilers and languages use
   dravik_c.h: the same writer as plain C functions.

   USAGE
     CDravik writer;                        // framed output; CDravik(0) = raw
     writer.InitYUV(handle, 720, 576, 1, 0x00000000, 0);   // PAL, black
     writer.AppendFrame(picture, w, h, 125, cancelEvent);  // 5 s at 25 fps
     ...
     writer.CloseFile();                    // closes the handle given above

   Every call, in one place:
     CDravik(int writeHeaders = 1);
     int  CreateYUVFile(const char* path, int width, int height);
     int  InitYUV(HANDLE h, int width, int height, int pal,
                  unsigned int background, int unused);
     int  InitYUV(HANDLE h, int width, int height, double framesPerSecond,
                  unsigned int background, int unused, int retryHeader);
     int  InitYUV(HANDLE h, int width, int height, int pal,
                  unsigned int background, int interlaced, int bottomFieldFirst);
       (Mind the fourth argument: an int there with seven arguments is the
       interlaced opening. See INITYUV OVERLOADS below.)
     int  InitYUVStream(HANDLE h, const DravikStreamFormat* format,
                        unsigned int background);
     int  ImageToYUV(const unsigned char* source, unsigned char* frame);
     int  ConvertToYUV(const unsigned char* source, unsigned char* frame) const;
     int  ConvertRGBToYUV(const unsigned char* rgb, unsigned char* frame) const;
     int  AppendFrame(const unsigned char* picture, int width, int height,
                      int repeatCount, void* cancelEvent);
     int  AppendYUVFrame(const unsigned char* frame, int repeatCount,
                         void* cancelEvent);
     void CloseFile();
     int  ResampleBitmap(const unsigned char* picture, BITMAPINFOHEADER header,
                         unsigned char** resampled, int newWidth, int newHeight);
     int  DravikLastResult(const CDravik* writer, DravikResult* result);
     uint64_t DravikFrameBytes(int width, int height, int framed);

   PIXEL MEMORY
   Source image: width x height pixels of 3 bytes, blue then green then red.
   The first row in memory is the BOTTOM row of the picture. Each row is
   exactly width x 3 bytes, nothing between rows (with widths that are
   multiples of 4 these are the rows of a 24-bit Windows bitmap).
   ConvertRGBToYUV's picture: the same rows the other way up, the TOP row
   first, each pixel red then green then blue.
   I420 frame: the Y plane (L = width x height bytes, top row first, rows of
   width bytes), then Cb, then Cr, each L / 4 bytes of (width / 2)-byte rows.
   Background colour: 0x00BBGGRR (red in the low byte).

   STREAM
   Framed (the default): one header line such as
     "YUV4MPEG2 W720 H576 F25000:1000 Ip A0:0\n"
   then "FRAME\n" and one I420 frame per frame. InitYUVStream writes any
   exact rate, the interlacing, the sample aspect and the chroma siting:
     "YUV4MPEG2 W720 H480 F24000:1001 Ip A10:11 C420jpeg\n"
   Raw writers opened with InitYUV or InitYUVStream write the frames alone.
   CreateYUVFile always writes the header. Frame widths adopted by InitYUV
   and InitYUVStream are rounded up to a multiple of 4; frame widths and
   heights must be even and 3 x width x height must stay below 2^31, or the
   opening is refused. Every header line is shorter than 80 bytes.

   INITYUV OVERLOADS
   The standard and the rate-based overloads differ only in int pal against
   double framesPerSecond in the fourth argument, and the rate-based one
   takes a seventh. The compiler picks by the arguments' types, silently:
     InitYUV(h, 720, 576, 25, bg, 0, 1)     interlaced opening: pal 25 (PAL),
                                            progressive, no retry asked
     InitYUV(h, 720, 576, 29.97, bg, 0)     standard opening: pal 29, so
                                            PAL at 25 fps
   Write a rate as a double, with all seven arguments:
     InitYUV(h, 720, 576, 25.0, bg, 0, 1)   rate-based, 25 fps, header retry
     InitYUV(h, 720, 480, 29.97, bg, 0, 0)  rate-based, 29.97 fps
   and a standard opening with an int flag and six arguments:
     InitYUV(h, 720, 576, 1, bg, 0)         standard, PAL

   DIAGNOSTIC COPY
   With m_bDebugCopy set non-zero by the host (construction sets 0; no call
   changes it), every InitYUV or InitYUVStream opening that succeeds also
   starts a copy of the stream in the first free name of out_01.yuv ...
   out_200.yuv in the folder 1 of drive P: (standard and interlaced
   openings) or D: (rate-based and stream-format openings), "P:\1\out_01.yuv"
   say; when all 200 exist, out_200.yuv is overwritten. The copy is always
   framed, also for a raw writer: the opening's header line, then "FRAME\n"
   and every frame that reaches the output. m_hDebugCopy holds it until
   CloseFile or destruction closes it; a later opening starts a new one.
   CreateYUVFile neither starts nor ends a copy. The copy never changes a
   result or the output. When it cannot be created (no such drive or
   folder: the writer makes none), the writer goes on without it; only the
   rate-based and stream-format openings say so, on standard output, with
   the system's error code: "Could not open file (error 3)" for a missing
   drive or folder. On Linux the drives are the links in the folder named
   by DRAVIK_DOSDEVICES (dravik_win32.h).

   RESULTS AND OWNERSHIP
   Opening calls return 1 on success, 0 on failure. AppendFrame returns 1
   when every copy asked for was written or a cancel stopped it, 0 when a
   write to the output failed (no further copy is written) or the writer or
   the arguments cannot be used; AppendYUVFrame likewise. DravikLastResult
   tells why the last call ended and how many copies it wrote, also when a
   cancel stopped it. InitYUV and InitYUVStream adopt the
   handle: CloseFile closes it; destroying the writer does not. The buffer that ResampleBitmap returns
   belongs to the caller, who releases it with free().

   THREADS
   The library creates no threads. The writer takes no locks, with one
   exception on Linux: the debug output (OutputDebugStringA, and
   DravikSetDebugSink) holds one process-wide mutex while the sink runs, so
   messages of several writers reach the sink one at a time, a sink must not
   itself call either function, and neither may be called from a signal
   handler. One writer is used by one thread at a time, with one exception:
   ConvertToYUV and ConvertRGBToYUV may run on any number of threads at
   once, also while one thread appends with AppendFrame or AppendYUVFrame,
   as long as no opening, CloseFile, destruction or assignment to a member
   runs meanwhile, and no append repeats a header owed from a failed
   rate-based opening (that append opens again). Different writers share
   nothing else. The cancel event may be signalled from any thread (on
   Linux also from a signal handler: SetEvent takes no lock).
*/
#ifndef DRAVIK_H
#define DRAVIK_H

#include <stdint.h>

#include "dravik_common.h"
#include "dravik_win32.h"

/* The stream format of InitYUVStream, DravikStreamFormat, is declared in
   dravik_common.h. */

/* Why the last writer call of a thread ended as it did, for DravikLastResult. */
enum DravikCause {
  kDravikCauseDone = 0,       /* everything asked was done (result 1) */
  kDravikCauseCancelled = 1,  /* the cancel event stopped an append (result 1) */
  kDravikCauseArgument = 2,   /* an argument refused: a null pointer, or a size,
                                 rate or format the call cannot use */
  kDravikCauseNotOpen = 3,    /* no output, or a buffer missing (after CloseFile,
                                 or an allocation of the opening failed) */
  kDravikCauseNoMemory = 4,   /* a buffer or the stretch's memory cannot be had */
  kDravikCauseIo = 5,         /* a file operation failed (systemError says why) */
  kDravikCauseClosedPipe = 6, /* a write found the pipe's reader gone */
  kDravikCauseDiskFull = 7,   /* a write found the disk full */
  kDravikCauseUnknown = 8     /* DravikLastResult: no call of that writer known */
};

typedef struct DravikResult {
  int cause;                /* a DravikCause */
  int copies;               /* frame copies written whole to the output */
  unsigned int systemError; /* the failed system call's Win32 code, else 0 */
} DravikResult;

#ifdef __cplusplus

/* The writer. Members are public and plain, in this order. */
class DRAVIK_API CDravik {
 public:
  explicit CDravik(int writeHeaders = 1);
  /* The copy gets buffers of its own with the same contents, and no output
     or diagnostic copy handle. */
  CDravik(const CDravik& other);
  CDravik& operator=(const CDravik&) = delete;
  virtual ~CDravik();

  /* Creates (or truncates) the file and writes
     "YUV4MPEG2 W<width> H<height> F30000:1001 Ip A0:0\n", whatever the
     framed-output flag says. The width is not rounded. Result 1 or 0. */
  int CreateYUVFile(const char* path, int width, int height);

  /* Standard opening: pal non-zero selects 25 fps, zero 30000/1001.
     Beware: a double in the fourth place with six arguments lands here,
     InitYUV(h, w, h, 29.97, bg, 0) opening PAL (pal 29). */
  int InitYUV(HANDLE handle, int width, int height, int pal, unsigned int background, int unused);
  /* Rate-based opening: rate written as round(fps x 1000):1000. With
     retryHeader set, a failed header write is repeated by the next
     AppendFrame. Give the rate as a double: InitYUV(h, w, h, 25.0, bg, 0, 1);
     with an int, InitYUV(h, w, h, 25, bg, 0, 1) is the interlaced opening. */
  int InitYUV(HANDLE handle, int width, int height, double framesPerSecond, unsigned int background,
              int unused, int retryHeader);
  /* Interlaced opening: interlaced non-zero selects "It", or "Ib" with
     bottomFieldFirst non-zero. Also what an int rate with seven arguments
     calls: InitYUV(h, w, h, 25, bg, 0, 1) is PAL, progressive. */
  int InitYUV(HANDLE handle, int width, int height, int pal, unsigned int background, int interlaced,
              int bottomFieldFirst);

  /* Stream-format opening: adopts the handle and the frame size (width
     rounded up to a multiple of 4) and writes the header of `format` when
     framed. Result:
       1  opened, header written (framed) or owed to no one (raw);
       0  refused, nothing changed: handle or format null; frame size not
          positive, odd, or with 3 x width x height bytes above 2^31 - 1;
          rate numerator or denominator not positive; aspect with one
          term 0 or a term negative; interlacing or chroma siting not one
          of the enumerators; a header line of 80 bytes or more;
       0  the frame buffer cannot be had (handle adopted, size unchanged);
       0  the header write failed (handle and size adopted).
     Never retries a header: AppendFrame writes frames only. Sets
     m_crBackground, and m_dFrameRate to the rate as a double. With the
     diagnostic copy on, starts one as the rate-based opening does. */
  int InitYUVStream(HANDLE handle, const DravikStreamFormat* format, unsigned int background);

  /* Converts a source image of exactly the frame size into an I420 frame of
     L + 2 x (L / 4) bytes. Result 1, or 0 when the working buffer is
     missing (nothing is written then). */
  int ImageToYUV(const unsigned char* source, unsigned char* frame);

  /* The same conversion, to the same bytes, with working memory of the
     calling thread's own instead of the writer's working buffer: safe on
     several threads at once, and beside an append (see THREADS above).
     Converts at the writer's frame size (that of the last opening, 60 x 30
     before any); frame receives L + 2 x (L / 4) bytes. A thread's first
     conversion, and one into a frame larger than any before on that thread,
     allocates 3 x L bytes that the thread keeps until it ends. Result:
       1  converted;
       0  source or frame null: nothing is written;
       0  the working memory cannot be had: nothing is written. */
  int ConvertToYUV(const unsigned char* source, unsigned char* frame) const;

  /* The conversion of a picture already in the order it reads: frame-sized,
     the TOP row first, 3 bytes a pixel in the order red, green, blue, rows
     of exactly 3 x width bytes. One pass, no working memory: it gives the
     bytes ConvertToYUV gives for the same picture stored bottom row first in
     blue, green, red order, without the flip and the swap. Threads as for
     ConvertToYUV; frame receives L + 2 x (L / 4) bytes. Result:
       1  converted;
       0  rgb or frame null: nothing is written. */
  int ConvertRGBToYUV(const unsigned char* rgb, unsigned char* frame) const;

  /* Fits the picture (3 bytes a pixel, blue, green, red, bottom row first)
     into the frame: used as it is at the frame size, centred on the
     background when no larger, stretched over the frame when larger in
     either direction. Converts it once and writes repeatCount copies, each
     "FRAME\n" + frame when framed, polling cancelEvent (an event handle, may
     be null) before each one. Result:
       1  every copy asked for was written;
       1  repeatCount <= 0: the picture is converted, nothing is written;
       1  the event was signalled before a copy: the copies before it were
          written (only WAIT_OBJECT_0 counts: a wait that fails, on a closed
          handle say, does not cancel);
       0  a write to the output failed or was short (also with no output,
          after a failed CreateYUVFile): no further copy is written;
       0  picture null, or its size not positive or too large: nothing is
          written;
       0  the writer has no frame buffer (after CloseFile or a failed
          opening), no working buffer, or no canvas for a picture that is
          not frame-sized: nothing is written;
       0  a larger picture cannot be stretched for want of memory
          ("\nError while malloc." is sent): nothing is written, not even a
          header owed from a failed opening.
     The stretch keeps its working memory per thread: only a thread's first
     stretch into a frame wider than any before on that thread allocates. */
  int AppendFrame(const unsigned char* picture, int width, int height, int repeatCount, void* cancelEvent);

  /* Writes repeatCount copies of an I420 frame converted before (by
     ConvertToYUV or ImageToYUV at the writer's frame size: L + 2 x (L / 4)
     bytes are read), exactly as AppendFrame writes its converted picture:
     "FRAME\n" + frame when framed, cancelEvent polled before each copy, each
     copy mirrored to the diagnostic copy, a header owed from a failed
     rate-based opening repeated first. Reads frame only; m_pFrame is left
     as it was. Result:
       1  every copy asked for was written;
       1  repeatCount <= 0: nothing is written;
       1  the event was signalled before a copy: the copies before it were
          written ("In CDravik::AppendYUVFrame: User cancelled the
          operation." is sent; only WAIT_OBJECT_0 counts);
       0  a write to the output failed or was short (also with no output,
          after a failed CreateYUVFile): no further copy is written;
       0  frame null: nothing is written;
       0  the writer has no frame buffer (after CloseFile or a failed
          opening): nothing is written. */
  int AppendYUVFrame(const unsigned char* frame, int repeatCount, void* cancelEvent);

  /* Releases the frame buffer and closes the output and the diagnostic copy. */
  void CloseFile();

  int m_bWriteHeaders;      /* framed output (header and markers) */
  int m_bDebugCopy;         /* the host sets it to keep a diagnostic copy */
  unsigned char* m_pFrame;  /* the I420 frame; null after CloseFile */
  unsigned char* m_pCanvas; /* frame-sized picture being fitted */
  HANDLE m_hOutput;         /* the stream's handle, or null */
  int m_nWidth;             /* frame size */
  int m_nHeight;
  double m_dFrameRate;      /* of the rate-based and stream-format openings */
  unsigned int m_nLumaSize; /* m_nWidth x m_nHeight */
  HANDLE m_hDebugCopy;      /* the diagnostic copy's file, or null */
  unsigned int m_crBackground;
  unsigned char* m_pFlipped; /* working buffer of the conversion */
  int m_bHeaderWritten;      /* the rate-based opening's header went out */
  int m_bRetryHeader;        /* AppendFrame repeats a failed header */
};

/* Scales a picture of header.biWidth x |header.biHeight| pixels (3 bytes
   each, rows of biWidth x 3 bytes, any row order, kept) into a new buffer of
   W x newHeight pixels, W = newWidth rounded up to a multiple of 4, with
   linear interpolation. Stores the buffer in *resampled (release it with
   free) and returns 1; on a null argument, a size that is not positive or
   too large, or a failed allocation, stores null (when resampled is not
   null) and returns 0. */
extern "C" DRAVIK_API int ResampleBitmap(const unsigned char* picture, BITMAPINFOHEADER header,
                                         unsigned char** resampled, int newWidth, int newHeight);

/* The cause and the copies written of the last call of this thread on a
   writer (any call of the class above, CloseFile included), beside the
   call's own 1 or 0. One result is kept per thread, as GetLastError keeps
   one error: ask before the thread calls another writer. Result:
     1  stored: the last writer call of this thread was on `writer`;
     0  no such call known, or writer or result null: *result (when not
        null) holds kDravikCauseUnknown and 0 copies.
   Openings and conversions write no copies. AppendFrame and AppendYUVFrame
   count the records written whole: after a cancel those before it, after a
   failed write those before the one that failed (a pipe or a disk may hold
   part of that one). */
extern "C" DRAVIK_API int DravikLastResult(const CDravik* writer, DravikResult* result);

/* Bytes of one frame of width x height pixels in a stream: the I420 frame,
   L + 2 x (L / 4) bytes for L = width x height, and with framed non-zero
   the "FRAME\n" before it (6 bytes). 0 when a side is not positive. */
extern "C" DRAVIK_API uint64_t DravikFrameBytes(int width, int height, int framed);

#endif /* __cplusplus */

#endif /* DRAVIK_H */
