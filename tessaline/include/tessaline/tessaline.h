/* tessaline: six image primitives on 3-byte pixels.

   Pixels are three bytes, stored one after another in a row; the meaning of the
   bytes (blue, green, red or red, green, blue) is the caller's, except for the
   colour conversion, which reads red, green, blue.

   A step is the distance in bytes from the start of one row to the start of the
   next, and must be at least the bytes of one row of the region (3 x width for
   pixel rows). A region of width x height pixels covers the bytes
   [start, start + (height - 1) x step + 3 x width): nothing before or after them
   is read or written, so a region may end at its buffer's last byte. The bytes
   between the end of a row and the next row start are left as they are.

   The suffix of a name says what it works on:
     _8u_C3R    8-bit samples, three channels interleaved in each pixel, one region;
     _8u_C3IR   the same, in place: one region is both read and written;
     _8u_C3P3R  three interleaved channels in, three planes (one region each) out.

   Every function returns TESSALINE_OK (0) or a negative status, and a refused
   call touches nothing. Arguments are refused when a pointer is null, a size is
   not positive, a step is shorter than a row, a region's extent does not fit the
   address space, or an argument has no meaning (listed per function).

   Results are the same bytes on every CPU and every build: SIMD paths are chosen
   once per process from what the CPU has, capped by the environment variable
   TESSALINE_CPU=c|sse2|ssse3|avx2|avx512|avx512vbmi (avx512: F, BW and VL;
   avx512vbmi: also VBMI). */
#ifndef TESSALINE_TESSALINE_H
#define TESSALINE_TESSALINE_H

#include <stdint.h>

#if defined(TESSALINE_STATIC)
#  define TESSALINE_API
#elif defined(_WIN32)
#  if defined(TESSALINE_BUILDING)
#    define TESSALINE_API __declspec(dllexport)
#  else
#    define TESSALINE_API __declspec(dllimport)
#  endif
#else
#  define TESSALINE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Width then height, in pixels. */
typedef struct TessalineSize {
  int width;
  int height;
} TessalineSize;

/* Left column, top row, width and height, in pixels. */
typedef struct TessalineRect {
  int x;
  int y;
  int width;
  int height;
} TessalineRect;

enum {
  TESSALINE_OK = 0,
  TESSALINE_NULL_POINTER = -1,      /* a pointer argument is null */
  TESSALINE_BAD_SIZE = -2,          /* a size is not positive, or a region does not fit */
  TESSALINE_BAD_STEP = -3,          /* a step is shorter than a row */
  TESSALINE_BAD_FACTOR = -4,        /* a resize factor is not finite and positive */
  TESSALINE_BAD_INTERPOLATION = -5, /* an interpolation other than TESSALINE_LINEAR */
  TESSALINE_BAD_AXIS = -6,          /* a mirror axis other than 0, 1 or 2 */
  TESSALINE_BAD_ORDER = -7,         /* a channel index outside 0..2 */
  TESSALINE_OVERLAP = -8,           /* source and destination bytes overlap */
  TESSALINE_NO_MEMORY = -9          /* the resize row cache could not be had */
};

/* Interpolation of velmora_ippiResize_8u_C3R. */
#define TESSALINE_LINEAR 2

/* Mirror axes of velmora_ippiMirror_8u_C3R. */
#define TESSALINE_AXIS_HORIZONTAL 0 /* rows change places: row i takes row height - 1 - i */
#define TESSALINE_AXIS_VERTICAL 1   /* columns change places within each row */
#define TESSALINE_AXIS_BOTH 2

/* Sets every pixel of the roi.width x roi.height region at dst to the three bytes
   value[0], value[1], value[2]. */
TESSALINE_API int velmora_ippiSet_8u_C3R(const uint8_t value[3], uint8_t* dst, int dstStep,
                                         TessalineSize roi);

/* Copies a roi.width x roi.height region from src to dst, row by row. The two
   regions must not overlap (TESSALINE_OVERLAP). */
TESSALINE_API int velmora_ippiCopy_8u_C3R(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep,
                                          TessalineSize roi);

/* Stretches the srcRoi rectangle of a srcSize picture at src over the whole
   dstRoiSize region at dst, by bilinear interpolation with pixel centres aligned:
   destination column x samples source column (x + 0.5) / xFactor - 0.5 of the
   rectangle, clamped to its first and last column, and rows likewise with
   yFactor. Every destination pixel is written, each byte within 1 of the exact
   bilinear value. With factors dstRoiSize / srcRoi size the rectangle covers the
   destination exactly. srcRoi must lie inside srcSize; factors must be finite and
   positive; interpolation must be TESSALINE_LINEAR. Uses a row cache and column
   tables in proportion to dstRoiSize.width, kept per thread until the thread
   ends: a call allocates only when its destination is wider than any before it
   on its thread, and when that allocation fails returns TESSALINE_NO_MEMORY and
   touches nothing. A destination of several megabytes is written past the
   cache, as it would not stay there. */
TESSALINE_API int velmora_ippiResize_8u_C3R(const uint8_t* src, TessalineSize srcSize, int srcStep,
                                            TessalineRect srcRoi, uint8_t* dst, int dstStep,
                                            TessalineSize dstRoiSize, double xFactor, double yFactor,
                                            int interpolation);

/* Copies a roi.width x roi.height region from src to dst mirrored about an axis:
   TESSALINE_AXIS_HORIZONTAL puts source row height - 1 - i into destination row i,
   TESSALINE_AXIS_VERTICAL reverses the pixels of each row, TESSALINE_AXIS_BOTH
   does both. The source is only read; the regions must not overlap. */
TESSALINE_API int velmora_ippiMirror_8u_C3R(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep,
                                            TessalineSize roi, int axis);

/* Reorders the bytes of every pixel of a region in place: byte k of a pixel takes
   the former byte dstOrder[k]. Each index must be 0, 1 or 2; {2, 1, 0} exchanges
   bytes 0 and 2. */
TESSALINE_API int velmora_ippiSwapChannels_8u_C3IR(uint8_t* srcDst, int srcDstStep, TessalineSize roi,
                                                   const int dstOrder[3]);

/* Converts a roi.width x roi.height region of red, green, blue pixels at src into
   the planes dst[0] (Y, step dstStep[0]), dst[1] (Cb, step dstStep[1]) and dst[2]
   (Cr, step dstStep[2]), rows in the source's order. BT.601, studio range: Y in
   16..235, Cb and Cr in 16..240, each within 1 of
     Y  =  16 + ( 65.481 R + 128.553 G +  24.966 B) / 255
     Cb = 128 + (-37.797 R -  74.203 G + 112.000 B) / 255
     Cr = 128 + (112.000 R -  93.786 G -  18.214 B) / 255
   Y has one sample per pixel (roi.width x roi.height bytes). Cb and Cr have one
   sample per 2 x 2 block, taken from the block's mean colour (centred siting):
   (roi.width + 1) / 2 samples a row and (roi.height + 1) / 2 rows; an odd last
   column or row forms blocks of the pixels it has. dstStep[0] must be at least
   roi.width and dstStep[1], dstStep[2] at least (roi.width + 1) / 2. */
TESSALINE_API int velmora_ippiRGBToYCbCr420_8u_C3P3R(const uint8_t* src, int srcStep, uint8_t* dst[3],
                                                     int dstStep[3], TessalineSize roi);

#ifdef __cplusplus
}
#endif

#endif
