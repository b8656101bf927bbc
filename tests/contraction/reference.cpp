/*
 * Each function forwards to the library operation it names, compiled out of line in this unit; the
 * contraction tests compare these results byte for byte with the same calls inlined under their
 * own flags.
 */
#include "reference.hpp"

#include "quor/lanes.hpp"

#include "quor/distance.hpp"
#include "quor/forces.hpp"
#include "quor/geodesic.hpp"
#include "quor/geodesic_rk4.hpp"

namespace quor::reference {

double dot(HomVec4 a, HomVec4 b) { return a.dot(b); }
double norm(HomVec4 a) { return a.norm(); }
HomVec4 normalize(HomVec4 a) { return a.normalize(); }
HomVec4 apply(const PGL4& m, HomVec4 v) { return m.apply(v); }
PGL4 mul(const PGL4& a, const PGL4& b) { return PGL4::mul(a, b); }
double det(const PGL4& m) { return m.det(); }
float simdDot4(F32x4 a, F32x4 b) { return quor::simdDot4(a, b); }
double fsDistance(HomVec4 a, HomVec4 b) { return quor::fsDistance(a, b); }
HomVec4 logMap(HomVec4 p, HomVec4 q) { return quor::logMap(p, q); }
HomVec4 dampingForce(HomVec4 velocity, double gamma) { return quor::dampingForce(velocity, gamma); }
GeodesicState scaleState(const GeodesicState& s, double k) { return quor::scaleState(s, k); }
// Fixes the rhs to freeGeodesicRhs and the time to 0, matching the calls it is compared with.
GeodesicState rk4Step(const GeodesicState& y, double h) { return quor::rk4Step(freeGeodesicRhs, 0.0, y, h); }
GeodesicState rk4IntegrateEnd(const GeodesicState& y0, double t1, std::uint32_t n) {
  // Starts at t = 0 and copies the last state before the trajectory goes back to the allocator.
  auto trajectory = rk4Integrate(freeGeodesicRhs, 0.0, t1, y0, n, heapAllocator());
  const GeodesicState end = trajectory.value().back();
  heapAllocator().free(trajectory.value());
  return end;
}

}  // namespace quor::reference
