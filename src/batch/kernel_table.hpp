// The batch kernels of one target, as plain functions over arrays of doubles
// (HomVec4: 4 per element, GeodesicState: 8, PGL4: 16 in its own order), and
// the tables of the targets this build has.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quor::batch {

struct KernelTable {
  /// n states of 8 doubles advanced in place by n_steps steps of size h.
  void (*rk4_free)(double* states, std::size_t n, double h, std::uint32_t n_steps);
  void (*fs_distance)(const double* a, const double* b, double* out, std::size_t n);
  void (*log_map)(const double* p, const double* q, double* out, std::size_t n);
  void (*exp_map)(const double* p, const double* v, double* out, std::size_t n);
  void (*parallel_transport)(const double* p, const double* v, const double* w, const double* t, double* out,
                             std::size_t n);
  void (*apply)(const double* m, const double* in, double* out, std::size_t n);
};

const KernelTable& scalarKernels();
#if defined(__x86_64__)
const KernelTable& sse2Kernels();
const KernelTable& avx2Kernels();
#endif
#if defined(__aarch64__)
const KernelTable& neonKernels();
#endif

}  // namespace quor::batch
