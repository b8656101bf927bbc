// The batch kernels in four lanes of AVX2. This unit alone is compiled with
// -mavx2 (and without FMA, which would not change a bit here anyway: the
// library forbids contraction); it runs only where the CPU has AVX2.
#if defined(__x86_64__)
#if !defined(__AVX2__)
#error "kernels_avx2.cpp must be compiled with -mavx2"
#endif
#include "kernels.hpp"

namespace quor::batch {

const KernelTable& avx2Kernels() {
  static constexpr KernelTable table = kernelsOfWidth<4, 2>();
  return table;
}

}  // namespace quor::batch
#endif
