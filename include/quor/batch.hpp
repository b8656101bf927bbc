/// @file
/// Many at once: the geometry and the free-geodesic integration applied to
/// whole arrays, element by element. Each result is bit for bit what the
/// operation gives for that element alone: the arithmetic runs in SIMD lanes
/// (AVX2: 4, SSE2 and NEON: 2), each lane doing the same operations in the
/// same order as the scalar code. Where the scalar result is a NaN, so is
/// the batch result, with a sign and payload that may differ: those are not
/// fixed for the scalar operations either (a compiler may swap the operands
/// of + and ×, and x86-64 passes on the first operand's NaN).
///
/// Spans passed together must have the same length: anything else is a panic
/// that names both lengths. An output may be one of the inputs itself (the
/// same memory, element for element), never a shifted view of one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <thread>
#include <vector>

#include "quor/contacts.hpp"
#include "quor/export.hpp"
#include "quor/geodesic_rk4.hpp"
#include "quor/geodesic_state.hpp"
#include "quor/hom_vec4.hpp"
#include "quor/pgl4.hpp"

namespace quor {

/// The instruction sets the batch operations can run on. Every target gives
/// the same bits; they differ in speed only.
enum class BatchTarget : std::uint8_t {
  scalar = 0,  ///< one element at a time, plain double arithmetic
  sse2 = 1,    ///< two lanes of SSE2 (every x86-64 CPU)
  avx2 = 2,    ///< four lanes of AVX2
  neon = 3,    ///< two lanes of NEON (every aarch64 CPU)
};

/// The target in use: the widest this CPU supports, chosen at the first
/// batch call, unless setBatchTarget chose another.
QUOR_API BatchTarget batchTarget();
/// Whether this build and this CPU can run the target.
QUOR_API bool batchTargetSupported(BatchTarget target);
/// Makes every later batch call run on the target, for tests and benchmarks
/// that compare the targets. A target this CPU cannot run is a panic:
/// "batch target {name} is not supported here".
QUOR_API void setBatchTarget(BatchTarget target);
/// The target's name: "scalar", "sse2", "avx2" or "neon".
QUOR_API const char* batchTargetName(BatchTarget target);

/// Advances each state in place by n_steps RK4 steps of the free geodesic
/// from t0 to t1. Each result is bit for bit the last element of
/// rk4Integrate(freeGeodesicRhs, t0, t1, state, n_steps); n_steps = 0 leaves
/// the states as they are. threads below 1 is a panic (checkThreadCount); the
/// results do not depend on it.
QUOR_API void rk4IntegrateBatch(std::span<GeodesicState> states, double t0, double t1, std::uint32_t n_steps,
                                int threads = 1);

/// out[i] = fsDistance(a[i], b[i]).
QUOR_API void fsDistanceBatch(std::span<const HomVec4> a, std::span<const HomVec4> b, std::span<double> out);
/// out[i] = logMap(p[i], q[i]).
QUOR_API void logMapBatch(std::span<const HomVec4> p, std::span<const HomVec4> q, std::span<HomVec4> out);
/// out[i] = expMap(p[i], v[i]).
QUOR_API void expMapBatch(std::span<const HomVec4> p, std::span<const HomVec4> v, std::span<HomVec4> out);
/// out[i] = parallelTransport(p[i], v[i], w[i], t[i]).
QUOR_API void parallelTransportBatch(std::span<const HomVec4> p, std::span<const HomVec4> v, std::span<const HomVec4> w,
                                     std::span<const double> t, std::span<HomVec4> out);
/// out[i] = m.apply(in[i]).
QUOR_API void applyBatch(const PGL4& m, std::span<const HomVec4> in, std::span<HomVec4> out);
/// out[i] = in[i].normalizeDet(); out may be in itself.
QUOR_API void normalizeDetBatch(std::span<const PGL4> in, std::span<PGL4> out);

namespace detail {
/// Panics unless the two lengths agree: "batch spans of different lengths:
/// {a} and {b}".
QUOR_API void checkSameLength(std::size_t a, std::size_t b);

/// rk4Integrate's loop for states [begin, end), four trajectories at a time:
/// their steps are independent, so the CPU overlaps them.
template <GeodesicRhsCallable F>
void rk4IntegrateRange(F& f, std::span<GeodesicState> states, double t0, double h, std::uint32_t n_steps) {
  const double half_h = 0.5 * h;
  const double sixth_h = h / 6.0;
  std::size_t i = 0;
  for (; i + 4 <= states.size(); i += 4) {
    GeodesicState y0 = states[i], y1 = states[i + 1], y2 = states[i + 2], y3 = states[i + 3];
    double t = t0;
    for (std::uint32_t k = 0; k < n_steps; ++k) {
      y0 = rk4StepSized(f, t, y0, h, half_h, sixth_h);
      y1 = rk4StepSized(f, t, y1, h, half_h, sixth_h);
      y2 = rk4StepSized(f, t, y2, h, half_h, sixth_h);
      y3 = rk4StepSized(f, t, y3, h, half_h, sixth_h);
      t = t + h;
    }
    states[i] = y0, states[i + 1] = y1, states[i + 2] = y2, states[i + 3] = y3;
  }
  for (; i < states.size(); ++i) {
    GeodesicState y = states[i];
    double t = t0;
    for (std::uint32_t k = 0; k < n_steps; ++k) {
      y = rk4StepSized(f, t, y, h, half_h, sixth_h);
      t = t + h;
    }
    states[i] = y;
  }
}
}  // namespace detail

/// rk4IntegrateBatch with any right-hand side f, applied to each state as
/// rk4Integrate applies it: each result is bit for bit the last element of
/// rk4Integrate(f, t0, t1, state, n_steps). f must be a pure function of
/// (t, state): the calls of different states interleave, and with threads > 1
/// they run on several threads at once (each thread calls its own copy of f).
template <GeodesicRhsCallable F>
void rk4IntegrateBatch(F f, std::span<GeodesicState> states, double t0, double t1, std::uint32_t n_steps,
                       int threads = 1) {
  checkThreadCount(threads);
  if (n_steps == 0 || states.empty()) return;
  const double h = (t1 - t0) / static_cast<double>(n_steps);
  const std::size_t count = std::min(states.size(), static_cast<std::size_t>(threads));
  if (count <= 1) return detail::rk4IntegrateRange(f, states, t0, h, n_steps);
  // Contiguous shares, each a multiple of four states but the last.
  const std::size_t share = (states.size() / count + 3) / 4 * 4;
  std::vector<std::jthread> workers;
  for (std::size_t begin = share; begin < states.size(); begin += share) {
    const auto part = states.subspan(begin, std::min(share, states.size() - begin));
    workers.emplace_back([f, part, t0, h, n_steps]() mutable { detail::rk4IntegrateRange(f, part, t0, h, n_steps); });
  }
  detail::rk4IntegrateRange(f, states.first(std::min(share, states.size())), t0, h, n_steps);
}

}  // namespace quor
