// The exported entry points: the operations on this process's kernels.
#include "operations.h"

// 32-bit Windows callers keep the stack 4-byte aligned; SIMD spills need 16.
#if defined(__i386__)
#  define TESSALINE_ENTRY __attribute__((force_align_arg_pointer))
#else
#  define TESSALINE_ENTRY
#endif

using tessaline::ActiveKernels;

extern "C" {

// Like each wrapper below, this returns the operation's status unchanged and checks nothing
// itself, so an argument test belongs in the operation.
TESSALINE_ENTRY int velmora_ippiSet_8u_C3R(const uint8_t value[3], uint8_t* dst, int dstStep,
                                           TessalineSize roi) {
  return tessaline::Set(ActiveKernels(), value, dst, dstStep, roi);
}

// Takes no kernel table: Copy moves whole rows with memcpy, whatever the CPU level.
TESSALINE_ENTRY int velmora_ippiCopy_8u_C3R(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep,
                                            TessalineSize roi) {
  return tessaline::Copy(src, srcStep, dst, dstStep, roi);
}

// src points at the first pixel of the whole srcSize picture, and Resize adds the srcRoi offset
// itself; a caller that has already advanced src to the rectangle would get the offset twice. dst,
// by contrast, is the first pixel actually written.
TESSALINE_ENTRY int velmora_ippiResize_8u_C3R(const uint8_t* src, TessalineSize srcSize, int srcStep,
                                              TessalineRect srcRoi, uint8_t* dst, int dstStep,
                                              TessalineSize dstRoiSize, double xFactor, double yFactor,
                                              int interpolation) {
  return tessaline::Resize(ActiveKernels(), src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoiSize, xFactor,
                           yFactor, interpolation);
}

// For the horizontal axis Mirror copies rows with memcpy and leaves the table unused.
TESSALINE_ENTRY int velmora_ippiMirror_8u_C3R(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep,
                                              TessalineSize roi, int axis) {
  return tessaline::Mirror(ActiveKernels(), src, srcStep, dst, dstStep, roi, axis);
}

TESSALINE_ENTRY int velmora_ippiSwapChannels_8u_C3IR(uint8_t* srcDst, int srcDstStep, TessalineSize roi,
                                                     const int dstOrder[3]) {
  return tessaline::SwapChannels(ActiveKernels(), srcDst, srcDstStep, roi, dstOrder);
}

// Both arrays need three entries, in the order Y, Cb, Cr. The operation takes their elements as
// const.
TESSALINE_ENTRY int velmora_ippiRGBToYCbCr420_8u_C3P3R(const uint8_t* src, int srcStep, uint8_t* dst[3],
                                                       int dstStep[3], TessalineSize roi) {
  return tessaline::RgbToYCbCr420(ActiveKernels(), src, srcStep, dst, dstStep, roi);
}

}  // extern "C"
