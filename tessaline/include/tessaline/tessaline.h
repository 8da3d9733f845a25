/* tessaline: six image primitives on 3-byte pixels. */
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

typedef struct TessalineSize {
  int width;
  int height;
} TessalineSize;

typedef struct TessalineRect {
  int x;
  int y;
  int width;
  int height;
} TessalineRect;

TESSALINE_API int velmora_ippiSet_8u_C3R(const uint8_t value[3], uint8_t* dst, int dstStep,
                                         TessalineSize roi);
TESSALINE_API int velmora_ippiCopy_8u_C3R(const uint8_t* src, int srcStep, uint8_t* dst,
                                          int dstStep, TessalineSize roi);
TESSALINE_API int velmora_ippiResize_8u_C3R(const uint8_t* src, TessalineSize srcSize,
                                            int srcStep, TessalineRect srcRoi, uint8_t* dst,
                                            int dstStep, TessalineSize dstRoiSize,
                                            double xFactor, double yFactor, int interpolation);
TESSALINE_API int velmora_ippiMirror_8u_C3R(const uint8_t* src, int srcStep, uint8_t* dst,
                                            int dstStep, TessalineSize roi, int axis);
TESSALINE_API int velmora_ippiSwapChannels_8u_C3IR(uint8_t* srcDst, int srcDstStep,
                                                   TessalineSize roi, const int dstOrder[3]);
TESSALINE_API int velmora_ippiRGBToYCbCr420_8u_C3P3R(const uint8_t* src, int srcStep,
                                                     uint8_t* dst[3], int dstStep[3],
                                                     TessalineSize roi);

#ifdef __cplusplus
}
#endif

#endif
