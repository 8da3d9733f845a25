// How a kernel family chooses its rows: one function fills the family's
// table for a CPU level, climbing from the reference rows, so tests can
// build the table of every level this machine runs; the table of the capped
// level is filled once and kept.
//
//   MyRows MyRowsFor(simd::CpuLevel level) {
//     MyRows rows = MyReferenceRows();
//     if (level >= simd::CpuLevel::kSse2) AddMySse2Rows(rows);
//     if (level >= simd::CpuLevel::kAvx2) AddMyAvx2Rows(rows);
//     return rows;
//   }
//
//   const MyRows& ActiveMyRows() { return simd::Memo<MyRows, MyRowsFor>(); }
//
// A family links dravik_simd and names its row files for their level
// (cmake/DravikSimd.cmake); kernel code never tests CPU flags, and dispatch
// code never touches pixels.
#ifndef SIMD_DISPATCH_H
#define SIMD_DISPATCH_H

#include "simd/cpu.h"

namespace simd {

// The table rowsFor gives for CappedCpuLevel(), filled on the first call.
template <typename Table, Table (*rowsFor)(CpuLevel)>
const Table& Memo() {
  static const Table table = rowsFor(CappedCpuLevel());
  return table;
}

}  // namespace simd

#endif
