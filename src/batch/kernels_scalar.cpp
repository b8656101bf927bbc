// The batch kernels one element at a time: the reference every wider target
// is compared with, and the target of CPUs without vector units quor knows.
#include "kernels.hpp"

namespace quor::batch {

const KernelTable& scalarKernels() {
  static constexpr KernelTable table = kernelsOfWidth<1, 2>();
  return table;
}

}  // namespace quor::batch
