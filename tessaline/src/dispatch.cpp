// The one place where row kernels are chosen for a CPU level.
#include "kernels.h"

namespace tessaline {

Kernels KernelsFor(CpuLevel level) {
  Kernels kernels = ReferenceKernels();
  (void)level;
  return kernels;
}

const Kernels& ActiveKernels() {
  static const Kernels kernels = KernelsFor(CappedCpuLevel());
  return kernels;
}

}  // namespace tessaline
