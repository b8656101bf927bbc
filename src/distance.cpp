/*
 * Converts an arc length s on radius R to W = cos(s/(2R)) and back.
 */
#include "quor/distance.hpp"

#include <algorithm>
#include <cmath>

#include "quor/math.hpp"

namespace quor {

double wFromDistance(double s_meters, double R_meters) { return math::cos(s_meters / (2.0 * R_meters)); }

double sFromW(double W, double R_meters) {
  // A NaN W is taken as 1, and W is clamped to [-1, 1].
  const double upper = std::isnan(W) ? 1.0 : std::min(W, 1.0);
  const double Wc = std::max(-1.0, upper);
  return (2.0 * R_meters) * math::acos(Wc);
}

}  // namespace quor
