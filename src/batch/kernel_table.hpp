// The batch kernels of one target, as plain functions over arrays of doubles
// (HomVec4: 4 per element, GeodesicState: 8, PGL4: 16 in its own order), and
// the tables of the targets this build has.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quor::batch {

/// A body that pulls: its id, position and mass, as the world's step reads
/// them at its start.
struct Attractor {
  std::uint32_t id;
  double position[4];
  double mass;
};

struct KernelTable {
  /// n states of 8 doubles advanced in place by n_steps steps of size h.
  void (*rk4_free)(double* states, std::size_t n, double h, std::uint32_t n_steps);
  void (*fs_distance)(const double* a, const double* b, double* out, std::size_t n);
  void (*log_map)(const double* p, const double* q, double* out, std::size_t n);
  void (*exp_map)(const double* p, const double* v, double* out, std::size_t n);
  void (*parallel_transport)(const double* p, const double* v, const double* w, const double* t, double* out,
                             std::size_t n);
  void (*apply)(const double* m, const double* in, double* out, std::size_t n);
  /// n matrices of 16 doubles normalised from in to out (which may be in).
  void (*normalize_det)(const double* in, double* out, std::size_t n);
  /// The world's gravity on n bodies, the first with id first_id, their
  /// positions `stride` doubles apart: force[i] = the sum over the
  /// attractors other than body i, in their order, of quorGravity(body i,
  /// attractor, G), from (0, 0, 0, 0).
  void (*gravity)(const double* positions, std::size_t stride, std::uint32_t first_id, std::size_t n,
                  const Attractor* attractors, std::size_t n_attractors, double G, double* forces);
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
