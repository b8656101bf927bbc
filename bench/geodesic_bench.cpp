// The distance and the logarithm map that every force and contact test
// takes, beside straight-line code in quor's own order.
#include <algorithm>
#include <cmath>

#include "harness.hpp"
#include "quor/distance.hpp"
#include "quor/geodesic.hpp"
#include "quor/math.hpp"

namespace {

using quor::HomVec4;

struct PointPair {
  HomVec4 p;
  HomVec4 q;
};
// The first point is unit and the second is not, so the division by both norms is exercised.
PointPair makePair(bench::Random& r) { return {r.unit(), r.vec()}; }

double plainNorm(const HomVec4& a) { return std::sqrt(((a.x * a.x + a.y * a.y) + a.z * a.z) + a.w * a.w); }
double plainDot(const HomVec4& a, const HomVec4& b) { return ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w; }

// Projective distance: the absolute dot makes p and −p the same point, so the result lies in [0,
// π/2]; near-zero vectors give 0, and a NaN or a ratio rounded above 1 is clamped to 1, whose
// arccosine is 0.
double baselineDistance(const PointPair& in) {
  const double n1 = plainNorm(in.p);
  const double n2 = plainNorm(in.q);
  if (n1 < 1e-15 || n2 < 1e-15) return 0.0;
  const double d = std::fabs(plainDot(in.p, in.q)) / (n1 * n2);
  return quor::math::acos(std::isnan(d) ? 1.0 : std::min(d, 1.0));
}

// Returns (d / sin d)(q − cos d · p), with q left unnormalized; zero when the points coincide or
// sin d is below 1e-15.
HomVec4 baselineLogMap(const PointPair& in) {
  const double d = baselineDistance(in);
  if (d < 1e-15) return {0.0, 0.0, 0.0, 0.0};
  const double c = quor::math::cos(d);
  const double s = quor::math::sin(d);
  if (std::fabs(s) < 1e-15) return {0.0, 0.0, 0.0, 0.0};
  const double k = d / s;
  const HomVec4& p = in.p;
  const HomVec4& q = in.q;
  return {k * (q.x - c * p.x), k * (q.y - c * p.y), k * (q.z - c * p.z), k * (q.w - c * p.w)};
}

const auto quorDistance = [](const PointPair& in) { return quor::fsDistance(in.p, in.q); };
const auto quorLogMap = [](const PointPair& in) { return quor::logMap(in.p, in.q); };

// Registered for main to run before timing; the timed pairs below reuse the same callables.
const bool checks[] = {
    bench::addBitCheck("fsDistance = baseline", makePair, quorDistance, INLINED(baselineDistance)),
    bench::addBitCheck("logMap = baseline", makePair, quorLogMap, INLINED(baselineLogMap)),
};

const bool timed[] = {
    bench::compare("fsDistance", "baseline", makePair, quorDistance, INLINED(baselineDistance)),
    bench::compare("logMap", "baseline", makePair, quorLogMap, INLINED(baselineLogMap)),
};

}  // namespace
