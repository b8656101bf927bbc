/// @file
/// The state of the free geodesic equation as a first-order system in
/// R^4 x R^4, its arithmetic, its right-hand side, and the projection that
/// puts a drifted state back on S^3.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>

#include "quor/exact_product.hpp"
#include "quor/export.hpp"
#include "quor/hom_vec4.hpp"

namespace quor {

/// Position and velocity, components in the order x, y, z, w. No invariant:
/// the intermediate states of a Runge-Kutta step lie off S^3.
struct GeodesicState {
  std::array<double, 4> q;  ///< position, meant to lie on S^3
  std::array<double, 4> v;  ///< velocity, meant to satisfy q·v = 0

  /// The state (q, v) as given.
  static constexpr GeodesicState init(std::array<double, 4> q, std::array<double, 4> v) { return {q, v}; }
  /// The state of a point and a velocity given as vectors, components copied
  /// unchanged.
  static constexpr GeodesicState fromHomVec4(HomVec4 position, HomVec4 velocity) {
    return {{position.x, position.y, position.z, position.w}, {velocity.x, velocity.y, velocity.z, velocity.w}};
  }

  /// The position q as a vector.
  constexpr HomVec4 pos() const { return HomVec4::init(q[0], q[1], q[2], q[3]); }
  /// The velocity v as a vector.
  constexpr HomVec4 vel() const { return HomVec4::init(v[0], v[1], v[2], v[3]); }
};

// Written out component by component: the states of a Runge-Kutta step then
// stay in registers.

/// Componentwise a + b over all eight numbers.
constexpr GeodesicState addState(const GeodesicState& a, const GeodesicState& b) {
  return {{a.q[0] + b.q[0], a.q[1] + b.q[1], a.q[2] + b.q[2], a.q[3] + b.q[3]},
          {a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}};
}

/// Every component times k, with k as the left operand.
constexpr GeodesicState scaleState(const GeodesicState& s, double k) {
  GeodesicState r;  // every element is written below
  detail::scaleFour(r.q.data(), s.q.data(), k);
  detail::scaleFour(r.v.data(), s.v.data(), k);
  return r;
}

/// A right-hand side: the derivative (dq/dt, dv/dt) of a state at time t.
using GeodesicRhs = GeodesicState (*)(double t, GeodesicState);

/// q' = v, v' = −|v|²·q: the great circles of the unit sphere, exact for
/// |q| = 1 and q·v = 0 and not rescaled otherwise. t is ignored.
inline GeodesicState freeGeodesicRhs(double, GeodesicState state) {
  // The squares two at a time, summed one by one in the fixed order.
  detail::Lanes2 low;
  detail::Lanes2 high;
  std::memcpy(&low, &state.v[0], sizeof low);
  std::memcpy(&high, &state.v[2], sizeof high);
  low = low * low;
  high = high * high;
  detail::keepRounded(low);
  detail::keepRounded(high);
  const double k = -(((low[0] + low[1]) + high[0]) + high[1]);
  GeodesicState r;  // every element is written below
  r.q = state.v;
  detail::scaleFour(r.v.data(), state.q.data(), k);
  return r;
}

/// q divided by its norm and v stripped of its component along the new q;
/// the speed is not restored. A q of norm below 1e-15 has no direction, and
/// the state comes back unchanged.
QUOR_API GeodesicState renormalizeOnS3(GeodesicState state);

}  // namespace quor
