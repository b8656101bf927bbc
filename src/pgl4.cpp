#include "quor/pgl4.hpp"

#include <cmath>

#include "quor/math.hpp"

namespace quor {

PGL4 PGL4::transpose() const {
  PGL4 result;  // every element is written below
  for (std::size_t r = 0; r < 4; ++r)
    for (std::size_t c = 0; c < 4; ++c) result.data[c * 4 + r] = data[r * 4 + c];
  return result;
}

PGL4 PGL4::normalizeDet() const {
  const double d = det();
  // Below this the matrix counts as singular and passes through untouched;
  // exactly 1e-15 is rescaled. A NaN determinant is not below it.
  if (std::fabs(d) < 1e-15) return *this;
  // Scaling all 16 elements by |d|^(-1/4) scales det by 1/|d|: the result has
  // determinant d/|d|, so an orientation-reversing matrix stays one.
  const double scale = math::pow(std::fabs(d), -0.25);
  PGL4 result;  // every element is written below
  for (std::size_t i = 0; i < 16; ++i) result.data[i] = scale * data[i];
  return result;
}

PGL4 pglTranslate(double tx, double ty, double tz) {
  return PGL4::init({1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, tx, ty, tz, 1.0});
}

PGL4 pglScale(double sx, double sy, double sz) {
  return PGL4::init({sx, 0.0, 0.0, 0.0, 0.0, sy, 0.0, 0.0, 0.0, 0.0, sz, 0.0, 0.0, 0.0, 0.0, 1.0});
}

PGL4 pglRotateZ(double angle) {
  const double c = math::cos(angle);
  const double s = math::sin(angle);
  return PGL4::init({c, s, 0.0, 0.0, -s, c, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0});
}

}  // namespace quor
