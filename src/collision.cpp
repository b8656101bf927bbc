#include "quor/collision.hpp"

#include <cmath>

#include "quor/distance.hpp"
#include "quor/geodesic.hpp"
#include "quor/math.hpp"

namespace quor {

CollisionResult checkCollision(const QuorBody& a, const QuorBody& b, double threshold) {
  const double d = fsDistance(a.position, b.position);
  // Written as the test for "apart" so that a NaN threshold counts as contact.
  if (d >= threshold) return {.fs_distance = d, .normal = HomVec4::zero(), .collided = false};
  // logMap(a.position, b.position) only for contacts, from the distance
  // already known: a pair that is apart costs one distance, a contact one too.
  const HomVec4 tangent =
      d < 1e-15 ? HomVec4::zero() : detail::logMapAtDistance(a.position, b.position, d, math::sin(d));
  // The norm is taken once: above 1e-15, normalize divides by this very norm.
  const double n = tangent.norm();
  const HomVec4 normal =
      n > 1e-15 ? HomVec4{tangent.x / n, tangent.y / n, tangent.z / n, tangent.w / n} : HomVec4::zero();
  return {.fs_distance = d, .normal = normal, .collided = true};
}

}  // namespace quor
