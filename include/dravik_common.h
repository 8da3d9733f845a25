/* dravik_common.h: what every public header of the library shares, in one
   place: the export macro and the calling convention of its C functions,
   and the stream format that the class and the C door both take.

   DRAVIK_API marks what the library exports. The build sets DRAVIK_BUILDING
   while it compiles the library; a host that links the static library (the
   library's own tests) defines DRAVIK_STATIC; other hosts define neither.
   Hidden visibility is the default on Linux, so only what DRAVIK_API marks
   leaves the shared library; the DLL exports what it marks.

   DRAVIK_CALL is the calling convention of every C function of the
   library (the C door and the display converters): __cdecl on Windows, also
   for 32-bit hosts whose default is another, nothing elsewhere. */
#ifndef DRAVIK_COMMON_H
#define DRAVIK_COMMON_H

#if defined(DRAVIK_STATIC)
#  define DRAVIK_API
#elif defined(_WIN32)
#  if defined(DRAVIK_BUILDING)
#    define DRAVIK_API __declspec(dllexport)
#  else
#    define DRAVIK_API __declspec(dllimport)
#  endif
#else
#  define DRAVIK_API __attribute__((visibility("default")))
#endif

#if defined(_WIN32)
#  define DRAVIK_CALL __cdecl
#else
#  define DRAVIK_CALL
#endif

#include <stdint.h>

/* The stream format's interlacing and chroma siting (dravik_c.h names the
   same values DRAVIK_PROGRESSIVE ... and DRAVIK_CHROMA_...). */
enum DravikInterlacing {
  kDravikProgressive = 0,     /* "Ip" */
  kDravikTopFieldFirst = 1,   /* "It" */
  kDravikBottomFieldFirst = 2 /* "Ib" */
};

enum DravikChromaSiting {
  kDravikChromaUnstated = 0, /* no token: readers assume their default */
  kDravikChroma420Jpeg = 1   /* "C420jpeg": chroma centred in each 2 x 2
                                block, which is what the conversion makes */
};

/* The rate, aspect and chroma members have two names for one int32_t: the
   C door's (rate_numerator) and the class's (rateNumerator); C before C11,
   which has no unnamed unions, knows the first alone. */
#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L)
#  define DRAVIK_TWO_NAMES(name, otherName) \
    union {                                 \
      int32_t name;                         \
      int32_t otherName;                    \
    }
#else
#  define DRAVIK_TWO_NAMES(name, otherName) int32_t name
#endif

/* A stream format as a whole, for CDravik::InitYUVStream and
   dravik_writer_open_stream (dravik_c.h calls it dravik_stream_format). */
typedef struct DravikStreamFormat {
  int32_t width;  /* rounded up to a multiple of 4, as by InitYUV */
  int32_t height; /* even */
  /* Frames per second as a fraction, written as given: 24000 and 1001 give
     "F24000:1001". */
  DRAVIK_TWO_NAMES(rate_numerator, rateNumerator);
  DRAVIK_TWO_NAMES(rate_denominator, rateDenominator);
  int32_t interlacing; /* a DravikInterlacing */
  /* Sample (pixel) aspect; 0 and 0 = unknown, "A0:0"; 10 and 11 give
     "A10:11". */
  DRAVIK_TWO_NAMES(aspect_numerator, aspectNumerator);
  DRAVIK_TWO_NAMES(aspect_denominator, aspectDenominator);
  DRAVIK_TWO_NAMES(chroma_siting, chromaSiting); /* a DravikChromaSiting */
} DravikStreamFormat;

#undef DRAVIK_TWO_NAMES

#endif /* DRAVIK_COMMON_H */
