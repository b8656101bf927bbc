// The batch kernels in two lanes of NEON, which every aarch64 CPU has.
#if defined(__aarch64__)
#include "kernels.hpp"

namespace quor::batch {

const KernelTable& neonKernels() {
  static constexpr KernelTable table = kernelsOfWidth<2, 2>();
  return table;
}

}  // namespace quor::batch
#endif
