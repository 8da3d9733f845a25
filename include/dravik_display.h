/* Dravik display conversion: I420 frames back into packed pixels.

   WHAT IT IS
   Eighteen converters that turn a planar YCbCr 4:2:0 frame (the frames the
   writer streams) into pixels a screen or a Windows bitmap takes directly,
   in the colours the frame really holds: the inverse of the writer's BT.601
   studio-range conversion, so a preview shows its rounding too. Part of the
   Dravik library (Dravik.dll, libdravik.so); plain C, usable from C89 and
   C++ alike. No call allocates memory, takes a lock or keeps state between
   calls; every call may run on any thread at any time.

   BUILD AND LINK
   Include this header and link Dravik.lib (Windows) or libdravik.so
   (Linux), as for Dravik.h; the headers can be included together. Every
   function uses the C calling convention (__cdecl on Windows) and is
   exported undecorated. Define DRAVIK_STATIC when linking statically.

   USAGE
     uint8_t* bgra = malloc(4 * width * height);
     if (DravikI420ToBgra32(frame, width,
                            frame + L, width / 2,
                            frame + L + L / 4, width / 2,
                            width, height, bgra, 4 * width) != DRAVIK_DISPLAY_OK) ...
   (L = width x height: the writer's frame layout for even sizes.)

   Every call, in one place. Each converter takes the same arguments:
     int32_t Dravik<Family><Format>(const uint8_t* y, int32_t yStep,
                                    const uint8_t* cb, int32_t cbStep,
                                    const uint8_t* cr, int32_t crStep,
                                    int32_t width, int32_t height,
                                    uint8_t* dst, int32_t dstStep);
     Top-down:   DravikI420ToBgra32   DravikI420ToRgba32   DravikI420ToBgr24
                 DravikI420ToRgb565   DravikI420ToRgb555   DravikI420ToPalette8
     Bottom-up:  DravikI420ToBgra32BottomUp ... DravikI420ToPalette8BottomUp
     Doubled:    DravikI420ToBgra32Doubled  ... DravikI420ToPalette8Doubled
     const uint8_t* DravikDisplayPalette(void);

   PIXEL MEMORY
   Source: a frame of width x height pixels in three planes. The Y plane has
   width x height bytes, top row first, rows yStep bytes apart. The Cb and
   Cr planes have one sample per 2 x 2 block of pixels: (width + 1) / 2
   samples a row, (height + 1) / 2 rows, cbStep and crStep bytes apart; an
   odd last column or row uses the chroma of its block.
   Destination: rows of packed pixels dstStep bytes apart, each row starting
   at its first (leftmost) pixel. Top-down and doubled converters write the
   top row of the picture at dst; bottom-up converters write the bottom row
   at dst and the top row at dst + (rows - 1) x dstStep, as a Windows bitmap
   with a positive height stores it. A call writes the packed bytes of each
   row and nothing else: not the bytes between the end of a row and the start
   of the next, nothing before dst, nothing past the last row.

   Formats (bytes a pixel, bytes in memory from the first):
     Bgra32    4  blue, green, red, 0xFF (a 32-bit Windows bitmap)
     Rgba32    4  red, green, blue, 0xFF
     Bgr24     3  blue, green, red (a 24-bit Windows bitmap)
     Rgb565    2  little-endian 16-bit word: red in bits 11-15, green in
                  5-10, blue in 0-4, each the top bits of the 8-bit value
     Rgb555    2  little-endian 16-bit word: bit 15 zero, red in bits 10-14,
                  green in 5-9, blue in 0-4
     Palette8  1  index into the 256 colours of DravikDisplayPalette()

   Families:
     Top-down   width x height pixels.
     BottomUp   width x height pixels, rows in bitmap order (see above).
     Doubled    2 x width by 2 x height pixels, top row first: luma and
                chroma interpolated bilinearly, with pixel centres aligned
                (each chroma sample centred in its 2 x 2 block) and samples
                past an edge taken from the edge.

   COLOURS
   R = 1.1644 (Y - 16) + 1.5960 (Cr - 128), G = 1.1644 (Y - 16) -
   0.3917 (Cb - 128) - 0.8130 (Cr - 128), B = 1.1644 (Y - 16) + 2.0173 (Cb -
   128), in 6-bit fixed point, truncated and clamped to 0..255: each channel
   is within 1 of the exact value. The 16-bit formats keep the top bits.
   The same bytes on every CPU and in both builds.

   PALETTE
   Entries 0 to 215: a 6 x 6 x 6 colour cube, levels 0, 51, 102, 153, 204
   and 255, entry 36 r + 6 g + b for level indices r, g, b (the colours every
   8-bit display and the Windows halftone palette hold). Entries 216 to 255:
   40 greys that, with the cube's 6, make an even ramp of 46 levels
   (255 k / 45 rounded): pictures hold far more near-greys than a 6-level
   cube shows without banding. Palette8 picks, for each pixel, the entry
   nearest in YCbCr to its Y, Cb, Cr quantised to 64 x 32 x 32 cells
   (Euclidean distance, looked up in a table built once). No dithering.

   RESULTS
   Every converter returns 0 or a code of its own range, -101 to -199,
   which no result of dravik_c.h (0 to -99) shares:
        0  DRAVIK_DISPLAY_OK            the pixels are written;
     -101  DRAVIK_DISPLAY_NULL_POINTER  a plane or dst is null;
     -102  DRAVIK_DISPLAY_BAD_SIZE      width or height not positive, or the
                                        destination (or a plane) larger than
                                        the address space can hold;
     -103  DRAVIK_DISPLAY_BAD_STEP      a step smaller than its row: yStep <
                                        width, cbStep or crStep < (width + 1)
                                        / 2, dstStep < the packed row bytes.
   A refused call writes nothing.
*/
#ifndef DRAVIK_DISPLAY_H
#define DRAVIK_DISPLAY_H

#include <stdint.h>

#include "dravik_common.h"

/* The converters' calling convention: the library's one, DRAVIK_CALL. */
#define DRAVIK_DISPLAY_CALL DRAVIK_CALL

#define DRAVIK_DISPLAY_OK 0
#define DRAVIK_DISPLAY_NULL_POINTER (-101)
#define DRAVIK_DISPLAY_BAD_SIZE (-102)
#define DRAVIK_DISPLAY_BAD_STEP (-103)

/* Entries of DravikDisplayPalette(). */
#define DRAVIK_DISPLAY_PALETTE_SIZE 256

#ifdef __cplusplus
extern "C" {
#endif

/* Top-down: width x height pixels, top row at dst. */
DRAVIK_API int32_t DRAVIK_DISPLAY_CALL DravikI420ToBgra32(const uint8_t* y, int32_t yStep, const uint8_t* cb,
                                                          int32_t cbStep, const uint8_t* cr, int32_t crStep,
                                                          int32_t width, int32_t height, uint8_t* dst,
                                                          int32_t dstStep);
DRAVIK_API int32_t DRAVIK_DISPLAY_CALL DravikI420ToRgba32(const uint8_t* y, int32_t yStep, const uint8_t* cb,
                                                          int32_t cbStep, const uint8_t* cr, int32_t crStep,
                                                          int32_t width, int32_t height, uint8_t* dst,
                                                          int32_t dstStep);
DRAVIK_API int32_t DRAVIK_DISPLAY_CALL DravikI420ToBgr24(const uint8_t* y, int32_t yStep, const uint8_t* cb,
                                                         int32_t cbStep, const uint8_t* cr, int32_t crStep,
                                                         int32_t width, int32_t height, uint8_t* dst,
                                                         int32_t dstStep);
DRAVIK_API int32_t DRAVIK_DISPLAY_CALL DravikI420ToRgb565(const uint8_t* y, int32_t yStep, const uint8_t* cb,
                                                          int32_t cbStep, const uint8_t* cr, int32_t crStep,
                                                          int32_t width, int32_t height, uint8_t* dst,
                                                          int32_t dstStep);
DRAVIK_API int32_t DRAVIK_DISPLAY_CALL DravikI420ToRgb555(const uint8_t* y, int32_t yStep, const uint8_t* cb,
                                                          int32_t cbStep, const uint8_t* cr, int32_t crStep,
                                                          int32_t width, int32_t height, uint8_t* dst,
                                                          int32_t dstStep);
DRAVIK_API int32_t DRAVIK_DISPLAY_CALL DravikI420ToPalette8(const uint8_t* y, int32_t yStep,
                                                            const uint8_t* cb, int32_t cbStep,
                                                            const uint8_t* cr, int32_t crStep, int32_t width,
                                                            int32_t height, uint8_t* dst, int32_t dstStep);

/* Bottom-up: width x height pixels, bottom row at dst. */
DRAVIK_API int32_t DRAVIK_DISPLAY_CALL DravikI420ToBgra32BottomUp(const uint8_t* y, int32_t yStep,
                                                                  const uint8_t* cb, int32_t cbStep,
                                                                  const uint8_t* cr, int32_t crStep,
                                                                  int32_t width, int32_t height, uint8_t* dst,
                                                                  int32_t dstStep);
DRAVIK_API int32_t DRAVIK_DISPLAY_CALL DravikI420ToRgba32BottomUp(const uint8_t* y, int32_t yStep,
                                                                  const uint8_t* cb, int32_t cbStep,
                                                                  const uint8_t* cr, int32_t crStep,
                                                                  int32_t width, int32_t height, uint8_t* dst,
                                                                  int32_t dstStep);
DRAVIK_API int32_t DRAVIK_DISPLAY_CALL DravikI420ToBgr24BottomUp(const uint8_t* y, int32_t yStep,
                                                                 const uint8_t* cb, int32_t cbStep,
                                                                 const uint8_t* cr, int32_t crStep,
                                                                 int32_t width, int32_t height, uint8_t* dst,
                                                                 int32_t dstStep);
DRAVIK_API int32_t DRAVIK_DISPLAY_CALL DravikI420ToRgb565BottomUp(const uint8_t* y, int32_t yStep,
                                                                  const uint8_t* cb, int32_t cbStep,
                                                                  const uint8_t* cr, int32_t crStep,
                                                                  int32_t width, int32_t height, uint8_t* dst,
                                                                  int32_t dstStep);
DRAVIK_API int32_t DRAVIK_DISPLAY_CALL DravikI420ToRgb555BottomUp(const uint8_t* y, int32_t yStep,
                                                                  const uint8_t* cb, int32_t cbStep,
                                                                  const uint8_t* cr, int32_t crStep,
                                                                  int32_t width, int32_t height, uint8_t* dst,
                                                                  int32_t dstStep);
DRAVIK_API int32_t DRAVIK_DISPLAY_CALL DravikI420ToPalette8BottomUp(const uint8_t* y, int32_t yStep,
                                                                    const uint8_t* cb, int32_t cbStep,
                                                                    const uint8_t* cr, int32_t crStep,
                                                                    int32_t width, int32_t height,
                                                                    uint8_t* dst, int32_t dstStep);

/* Doubled: 2 x width by 2 x height pixels, interpolated, top row at dst. */
DRAVIK_API int32_t DRAVIK_DISPLAY_CALL DravikI420ToBgra32Doubled(const uint8_t* y, int32_t yStep,
                                                                 const uint8_t* cb, int32_t cbStep,
                                                                 const uint8_t* cr, int32_t crStep,
                                                                 int32_t width, int32_t height, uint8_t* dst,
                                                                 int32_t dstStep);
DRAVIK_API int32_t DRAVIK_DISPLAY_CALL DravikI420ToRgba32Doubled(const uint8_t* y, int32_t yStep,
                                                                 const uint8_t* cb, int32_t cbStep,
                                                                 const uint8_t* cr, int32_t crStep,
                                                                 int32_t width, int32_t height, uint8_t* dst,
                                                                 int32_t dstStep);
DRAVIK_API int32_t DRAVIK_DISPLAY_CALL DravikI420ToBgr24Doubled(const uint8_t* y, int32_t yStep,
                                                                const uint8_t* cb, int32_t cbStep,
                                                                const uint8_t* cr, int32_t crStep,
                                                                int32_t width, int32_t height, uint8_t* dst,
                                                                int32_t dstStep);
DRAVIK_API int32_t DRAVIK_DISPLAY_CALL DravikI420ToRgb565Doubled(const uint8_t* y, int32_t yStep,
                                                                 const uint8_t* cb, int32_t cbStep,
                                                                 const uint8_t* cr, int32_t crStep,
                                                                 int32_t width, int32_t height, uint8_t* dst,
                                                                 int32_t dstStep);
DRAVIK_API int32_t DRAVIK_DISPLAY_CALL DravikI420ToRgb555Doubled(const uint8_t* y, int32_t yStep,
                                                                 const uint8_t* cb, int32_t cbStep,
                                                                 const uint8_t* cr, int32_t crStep,
                                                                 int32_t width, int32_t height, uint8_t* dst,
                                                                 int32_t dstStep);
DRAVIK_API int32_t DRAVIK_DISPLAY_CALL DravikI420ToPalette8Doubled(const uint8_t* y, int32_t yStep,
                                                                   const uint8_t* cb, int32_t cbStep,
                                                                   const uint8_t* cr, int32_t crStep,
                                                                   int32_t width, int32_t height,
                                                                   uint8_t* dst, int32_t dstStep);

/* The palette of the Palette8 formats: DRAVIK_DISPLAY_PALETTE_SIZE entries
   of 3 bytes, red, green, blue, in index order. Static, never changes,
   valid for the life of the process. */
DRAVIK_API const uint8_t* DRAVIK_DISPLAY_CALL DravikDisplayPalette(void);

#ifdef __cplusplus
}
#endif

#endif /* DRAVIK_DISPLAY_H */
