// The one place where row kernels are chosen for a CPU level.
#include "simd/dispatch.h"
#include "kernels.h"
#include "simd_rows.h"

namespace tessaline {

Kernels KernelsFor(CpuLevel level) {
  // A copy, so the calls below leave the shared reference table as it is, and a row without a SIMD
  // version keeps its reference pointer.
  Kernels kernels = ReferenceKernels();
  if (level >= CpuLevel::kSse2) AddSse2Rows(kernels);
  if (level >= CpuLevel::kSsse3) AddSsse3Rows(kernels);
  if (level >= CpuLevel::kAvx2) AddAvx2Rows(kernels);
  if (level >= CpuLevel::kAvx512) AddAvx512Rows(kernels);
  if (level >= CpuLevel::kAvx512Vbmi) AddAvx512VbmiRows(kernels);
  if (level >= CpuLevel::kSse2) AddSse2ResizeRows(kernels);
  if (level >= CpuLevel::kSsse3) AddSsse3ResizeRows(kernels);
  // Sets both resize pointers outright, so it must follow the lower levels' resize rows.
  if (level >= CpuLevel::kAvx2) AddAvx2ResizeRows(kernels);
  return kernels;
}

const Kernels& ActiveKernels() {
  return simd::Memo<Kernels, KernelsFor>();
}

}  // namespace tessaline
