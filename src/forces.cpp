#include "quor/forces.hpp"

#include <cmath>

#include "quor/distance.hpp"
#include "quor/geodesic.hpp"
#include "quor/math.hpp"

namespace quor {

HomVec4 quorGravity(const QuorBody& body, HomVec4 attractor_position, double attractor_mass, double G) {
  const double d = fsDistance(body.position, attractor_position);
  // fsDistance gives 0 or at least about 1.49e-8, so this rejects exactly the
  // coincident and antipodal attractors.
  if (d < 1e-10) return HomVec4::zero();
  // logMap(body.position, attractor_position), with the distance and sine
  // this function needs anyway.
  const double sin_d = math::sin(d);
  const HomVec4 tangent = detail::logMapAtDistance(body.position, attractor_position, d, sin_d);
  const double t_norm = tangent.norm();
  if (t_norm < 1e-15) return HomVec4::zero();
  // sin d stands in for r of an inverse-square law; the 1e-10 softens it.
  const double denom = sin_d * sin_d + 1e-10;
  const double magnitude = (G * attractor_mass) / denom;
  // Scaled first, then divided by the length: the grouping is part of the result.
  return {(magnitude * tangent.x) / t_norm, (magnitude * tangent.y) / t_norm, (magnitude * tangent.z) / t_norm,
          (magnitude * tangent.w) / t_norm};
}

}  // namespace quor
