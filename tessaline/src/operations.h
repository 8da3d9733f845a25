// The six operations on an explicit kernel table; the exported functions pass
// the process's table, tests pass each level's.
#ifndef TESSALINE_OPERATIONS_H
#define TESSALINE_OPERATIONS_H

#include "kernels.h"
#include "tessaline/tessaline.h"

namespace tessaline {

int Set(const Kernels& k, const uint8_t value[3], uint8_t* dst, int dstStep, TessalineSize roi);
int Copy(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, TessalineSize roi);
int Resize(const Kernels& k, const uint8_t* src, TessalineSize srcSize, int srcStep, TessalineRect srcRoi,
           uint8_t* dst, int dstStep, TessalineSize dstRoiSize, double xFactor, double yFactor,
           int interpolation);
int Mirror(const Kernels& k, const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, TessalineSize roi,
           int axis);
int SwapChannels(const Kernels& k, uint8_t* srcDst, int srcDstStep, TessalineSize roi, const int dstOrder[3]);
int RgbToYCbCr420(const Kernels& k, const uint8_t* src, int srcStep, uint8_t* const dst[3],
                  const int dstStep[3], TessalineSize roi);

}  // namespace tessaline

#endif
