/*
 * Homogeneous 4-vector helpers: dehomogenising to 3D, projective equality via normalised |dot|,
 * and picking the affine chart of the largest coordinate.
 */
#include "quor/hom_vec4.hpp"

#include <cmath>

namespace quor {

std::array<double, 3> HomVec4::cartesian3() const {
  if (std::fabs(w) < W_EPS) {
    // At infinity: the direction, measured with w included.
    const double n = norm();
    if (n < 1e-15) return {0.0, 0.0, 0.0};
    return {x / n, y / n, z / n};
  }
  return {x / w, y / w, z / w};
}

bool HomVec4::isSamePoint(HomVec4 b, double tol) const {
  const double n1 = norm();
  const double n2 = b.norm();
  // Either vector shorter than tol never counts as the same point.
  if (n1 < tol || n2 < tol) return false;
  // The |dot| makes p and -p one point: (0,0,0,1) against (0,0,0,-1) gives d = 1.
  const double d = std::fabs(dot(b)) / (n1 * n2);
  return d > 1.0 - tol;
}

bool HomVec4::isAntipodalTo(HomVec4 b, double tol) const { return isSamePoint({-b.x, -b.y, -b.z, -b.w}, tol); }

AffineCard HomVec4::pickBestCard() const {
  const double aw = std::fabs(w);
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  const double az = std::fabs(z);
  // Ties go to w, then x, then y.
  if (aw >= ax && aw >= ay && aw >= az) return AffineCard::UW;
  if (ax >= ay && ax >= az) return AffineCard::UX;
  if (ay >= az) return AffineCard::UY;
  return AffineCard::UZ;
}

}  // namespace quor
