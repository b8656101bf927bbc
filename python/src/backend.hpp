// The library calls behind the Python functions, one per function, over whole
// arrays: the batch operations where the library has them, a loop over the
// scalar operation where it does not. The bindings call nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "quor/batch.hpp"
#include "quor/curvature.hpp"
#include "quor/geodesic.hpp"
#include "quor/geodesic_state.hpp"
#include "quor/hom_vec4.hpp"
#include "quor/pgl4.hpp"

namespace quor::python {

// Each function below takes spans of one length (the bindings check it).

inline void fsDistance(std::span<const HomVec4> a, std::span<const HomVec4> b, std::span<double> out) {
  fsDistanceBatch(a, b, out);
}

inline void logMap(std::span<const HomVec4> p, std::span<const HomVec4> q, std::span<HomVec4> out) {
  logMapBatch(p, q, out);
}

inline void expMap(std::span<const HomVec4> p, std::span<const HomVec4> v, std::span<HomVec4> out) {
  expMapBatch(p, v, out);
}

inline void geodesic(std::span<const HomVec4> p, std::span<const HomVec4> v, std::span<const double> t,
                     std::span<HomVec4> out) {
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = quor::geodesicScaled(p[i], v[i], t[i]);
}

inline void parallelTransport(std::span<const HomVec4> p, std::span<const HomVec4> v, std::span<const HomVec4> w,
                              std::span<const double> t, std::span<HomVec4> out) {
  parallelTransportBatch(p, v, w, t, out);
}

inline void apply(const PGL4& m, std::span<const HomVec4> v, std::span<HomVec4> out) { applyBatch(m, v, out); }

inline void sectionalCurvature(std::span<const HomVec4> point, std::span<double> out) {
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = quor::sectionalCurvature(point[i]);
}

inline void scalarCurvature(std::span<const HomVec4> point, std::span<double> out) {
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = quor::scalarCurvature(point[i]);
}

inline void geodesicAcceleration(std::span<const HomVec4> point, std::span<const HomVec4> velocity,
                                 std::span<HomVec4> out) {
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = quor::geodesicAcceleration(point[i], velocity[i]);
}

// The tensors below fill 4^rank values per point, the indices in order.

inline void christoffelSymbols(std::span<const HomVec4> point, std::span<Christoffel> out) {
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = quor::christoffelSymbols(point[i]);
}

inline void ricciTensor(std::span<const HomVec4> point, std::span<double> out) {
  std::size_t n = 0;
  for (const HomVec4 p : point)
    for (std::size_t j = 0; j < 4; ++j)
      for (std::size_t k = 0; k < 4; ++k) out[n++] = quor::ricciTensor(p, j, k);
}

inline void riemannTensor(std::span<const HomVec4> point, std::span<double> out) {
  std::size_t n = 0;
  for (const HomVec4 p : point)
    for (std::size_t i = 0; i < 4; ++i)
      for (std::size_t j = 0; j < 4; ++j)
        for (std::size_t k = 0; k < 4; ++k)
          for (std::size_t l = 0; l < 4; ++l) out[n++] = quor::riemannTensor(p, i, j, k, l);
}

// Every state integrated in place from t0 to t1 in n_steps steps of the free
// geodesic equation.
inline void rk4Integrate(std::span<GeodesicState> states, double t0, double t1, std::uint32_t n_steps, int threads) {
  rk4IntegrateBatch(states, t0, t1, n_steps, threads);
}

}  // namespace quor::python
