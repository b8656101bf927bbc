/// @file
/// The Fubini-Study distance between projective points, and the chord
/// conversions on a sphere of radius R.
#pragma once

#include <algorithm>
#include <cmath>

#include "quor/export.hpp"
#include "quor/hom_vec4.hpp"
#include "quor/math.hpp"

namespace quor {

/// Radius of the modelled world, in kilometres.
inline constexpr double R_VESPRA_KM = 5838.4;

/// The angle in [0, pi/2] between the lines of a and b, blind to scale and
/// sign: a point and its antipode are at distance 0. A vector of norm below
/// 1e-15 is at distance 0 from everything, and so is a NaN.
inline double fsDistance(HomVec4 a, HomVec4 b) {
  const double n1 = a.norm();
  const double n2 = b.norm();
  // A (near-)zero vector names no point.
  if (n1 < 1e-15 || n2 < 1e-15) return 0.0;
  const double d = std::fabs(a.dot(b)) / (n1 * n2);
  // Rounding can push d a little above 1; a NaN ratio becomes 1 as well.
  const double cos_theta = std::isnan(d) ? 1.0 : std::min(d, 1.0);
  return math::acos(cos_theta);
}

/// The chord parameter of an arc: cos(s_meters / (2·R_meters)), the cosine
/// of half the central angle of an arc s_meters long on a sphere of radius
/// R_meters, both in metres. 1 for s = 0, 0 for half the circumference.
/// Nothing is checked: R_meters = 0 divides by zero, and NaN propagates.
QUOR_API double wFromDistance(double s_meters, double R_meters);

/// The arc length in metres for the chord parameter W on a sphere of radius
/// R_meters (metres): 2·R_meters·arccos(W), the inverse of wFromDistance for
/// arcs up to the full circumference. W is clamped to [-1, 1]; a NaN W counts
/// as 1, a length of 0.
QUOR_API double sFromW(double W, double R_meters);

}  // namespace quor
