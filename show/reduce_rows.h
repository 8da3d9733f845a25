// The row kernels of the show's reduction, one table for each CPU level. The
// C rows in reduce_rows_c.cpp are the reference; every other level gives the
// same bytes.
#ifndef DRAVIK_SHOW_REDUCE_ROWS_H
#define DRAVIK_SHOW_REDUCE_ROWS_H

#include <cstddef>
#include <cstdint>

#include "reduce.h"
#include "simd/cpu.h"

namespace dravik::show {

// The column pass keeps 4 bits below the byte; the row pass drops them with
// its own weights' 14.
constexpr int kReduceColumnShift = kReduceShift - 4;
constexpr int kReduceRowShift = kReduceShift + 4;

// One function type per row kind: the table's members and the reference
// rows are declared with them.
//
// out[i] = (sum over k < taps of weights[k] x src[k x step + i] + 2^9) >> 10
// for i < count: `taps` rows of count bytes, step bytes apart, filtered into
// one row of samples. The weights' magnitudes sum to at most 8 x kReduceOne
// (ReduceWeights' do), so every sample fits in 16 bits.
using ReduceColumnsRow = void(const uint8_t* src, size_t step, const int16_t* weights, int taps, int count,
                              int16_t* out);
// count pixels of 3 bytes: channel c of pixel j is the sum over
// k < taps[j].count of weights[taps[j].offset + k] x channel c of pixel
// taps[j].first + k of row, plus 2^17, shifted down by 18 and clamped to a
// byte. row holds `width` pixels of 3 samples, and every tap lies in it.
using ReducePixelsRow = void(const int16_t* row, int width, const ReduceTaps* taps, const int16_t* weights,
                             int count, uint8_t* out);

struct ReduceRows {
  ReduceColumnsRow* columns;
  ReducePixelsRow* pixels;
};

// The rows of a level: the C rows with each level's own up to it placed over
// them.
ReduceRows ReduceRowsFor(simd::CpuLevel level);

// The rows of the best level this CPU runs, capped like the primitives.
const ReduceRows& ActiveReduceRows();

// ReducePicture with the rows given, for tests of every level.
bool ReducePictureWith(const ReduceRows& rows, const unsigned char* bgr, int width, int height,
                       unsigned char* out, int toWidth, int toHeight);

// The reference rows, also used by the SIMD rows for short rows and for the
// pixels whose taps reach the row's last samples.
ReduceColumnsRow ReduceColumnsC;
ReducePixelsRow ReducePixelsC;

void AddReduceSse2Rows(ReduceRows& rows);
void AddReduceSsse3Rows(ReduceRows& rows);
void AddReduceAvx2Rows(ReduceRows& rows);
void AddReduceAvx512Rows(ReduceRows& rows);

}  // namespace dravik::show

#endif
