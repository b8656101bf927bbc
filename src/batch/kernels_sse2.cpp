// The batch kernels in two lanes of SSE2, which every x86-64 CPU has.
#if defined(__x86_64__)
#include "kernels.hpp"

namespace quor::batch {

const KernelTable& sse2Kernels() {
  static constexpr KernelTable table = kernelsOfWidth<2, 2>();
  return table;
}

}  // namespace quor::batch
#endif
