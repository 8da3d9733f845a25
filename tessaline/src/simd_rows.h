// SIMD rows of each CPU level. Each adds its rows to a table that already
// holds the rows of the lower levels, replacing only those it speeds up.
#ifndef TESSALINE_SIMD_ROWS_H
#define TESSALINE_SIMD_ROWS_H

#include "kernels.h"

namespace tessaline {

void AddSse2Rows(Kernels& kernels);
void AddSsse3Rows(Kernels& kernels);
void AddAvx2Rows(Kernels& kernels);
void AddAvx512Rows(Kernels& kernels);
void AddAvx512VbmiRows(Kernels& kernels);

void AddSse2ResizeRows(Kernels& kernels);
void AddSsse3ResizeRows(Kernels& kernels);
void AddAvx2ResizeRows(Kernels& kernels);

}  // namespace tessaline

#endif
