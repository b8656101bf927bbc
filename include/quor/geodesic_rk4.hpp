/// @file
/// Classical fourth-order Runge-Kutta integration of a geodesic state: one
/// step, and a driver that fills a newly allocated trajectory.
///
/// The right-hand side is a function pointer (GeodesicRhs) or any callable
/// with the same call: (double t, GeodesicState) -> GeodesicState. Both run
/// the same code in the same order and give the same bits; a callable the
/// compiler can see, or a pointer to a function it can see, is inlined.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

#include "quor/allocator.hpp"
#include "quor/error.hpp"
#include "quor/export.hpp"
#include "quor/geodesic_state.hpp"
#include "quor/panic.hpp"

namespace quor {

/// What rk4Step and rk4Integrate accept as a right-hand side.
template <class F>
concept GeodesicRhsCallable = std::is_invocable_r_v<GeodesicState, F&, double, GeodesicState>;

namespace detail {

/// The step of rk4Step with 0.5·h and h / 6 formed by the caller, so that a
/// driver taking many steps of one size forms them once. Always inlined: the
/// states then stay in registers between steps instead of passing through
/// memory at every call.
template <GeodesicRhsCallable F>
[[gnu::always_inline]] inline GeodesicState rk4StepSized(F& f, double t, const GeodesicState& y, double h,
                                                         double half_h, double sixth_h) {
  const GeodesicState k1 = f(t, y);
  const GeodesicState k2 = f(t + half_h, addState(y, scaleState(k1, half_h)));
  const GeodesicState k3 = f(t + half_h, addState(y, scaleState(k2, half_h)));
  const GeodesicState k4 = f(t + h, addState(y, scaleState(k3, h)));
  // (k1 + 2·k2) + (2·k3 + k4), then times h / 6.
  const GeodesicState combined = addState(addState(k1, scaleState(k2, 2.0)), addState(scaleState(k3, 2.0), k4));
  return addState(y, scaleState(combined, sixth_h));
}

/// freeGeodesicRhs as a callable the compiler sees through. Called through a
/// pointer, it is inlined at -O3 but not at -O2 (there each of the four
/// calls of a step goes through memory); the pointer overloads below
/// recognise it and take this path, with the same bits.
struct FreeGeodesicRhs {
  GeodesicState operator()(double t, const GeodesicState& state) const { return freeGeodesicRhs(t, state); }
};

}  // namespace detail

/// One step of size h from y at time t. f is called four times, in order, at
/// t, t + 0.5·h (twice) and t + h.
template <GeodesicRhsCallable F>
GeodesicState rk4Step(F f, double t, const GeodesicState& y, double h) {
  return detail::rk4StepSized(f, t, y, h, 0.5 * h, h / 6.0);
}

/// rk4Step for a plain function pointer: the same steps, the same bits.
inline GeodesicState rk4Step(GeodesicRhs f, double t, const GeodesicState& y, double h) {
  if (f == &freeGeodesicRhs) return rk4Step(detail::FreeGeodesicRhs{}, t, y, h);
  return rk4Step<GeodesicRhs>(f, t, y, h);
}

/// n_steps equal steps from t0 to t1, without renormalising in between.
/// Element k of the trajectory is the state after k steps, element 0 a copy
/// of y0. The trajectory is one request of n_steps + 1 states made before the
/// first step; the caller owns it and gives it back through the same
/// allocator (or by releasing the arena it came from). A refused request is
/// answered with OutOfMemory and f is never called. n_steps = 4294967295 is
/// a programmer error: n_steps + 1 must fit in 32 bits.
template <GeodesicRhsCallable F>
Result<std::span<GeodesicState>> rk4Integrate(F f, double t0, double t1, const GeodesicState& y0, std::uint32_t n_steps,
                                              Allocator allocator) {
  const std::uint32_t len = checkedAdd<std::uint32_t>(n_steps, 1);
  auto allocated = allocator.alloc<GeodesicState>(len);
  if (allocated.failed()) return allocated.error();
  const std::span<GeodesicState> trajectory = allocated.value();
  trajectory[0] = y0;
  // Without steps there is no step size to form; dividing by zero steps is
  // left out rather than computed and thrown away.
  if (n_steps == 0) return trajectory;

  const double h = (t1 - t0) / static_cast<double>(n_steps);
  const double half_h = 0.5 * h;
  const double sixth_h = h / 6.0;
  // Time advances by repeated addition, as a caller stepping by hand would.
  // The running state stays in registers; each one is also stored.
  double t = t0;
  GeodesicState y = y0;
  for (std::size_t i = 1; i <= n_steps; ++i) {
    y = detail::rk4StepSized(f, t, y, h, half_h, sixth_h);
    trajectory[checkIndex(i, trajectory.size())] = y;
    t = t + h;
  }
  return trajectory;
}

/// rk4Integrate for a plain function pointer: the same steps, the same bits.
inline Result<std::span<GeodesicState>> rk4Integrate(GeodesicRhs f, double t0, double t1, const GeodesicState& y0,
                                                     std::uint32_t n_steps, Allocator allocator) {
  if (f == &freeGeodesicRhs) return rk4Integrate(detail::FreeGeodesicRhs{}, t0, t1, y0, n_steps, allocator);
  return rk4Integrate<GeodesicRhs>(f, t0, t1, y0, n_steps, allocator);
}

}  // namespace quor
