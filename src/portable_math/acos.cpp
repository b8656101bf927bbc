// acos through asin on [0, 1/2]:
//   |x| <= 1/2:  acos x = pi/2 - asin x
//   x > 1/2:     acos x = 2 asin sqrt((1 - x)/2)
//   x < -1/2:    acos x = pi - 2 asin sqrt((1 + x)/2)
// and asin(u) = asin(x0 + h) expanded around x0 = j/128, |h| <= 2^-8.
#include <cmath>

#include "double_double.hpp"
#include "mpfr_fallback.hpp"
#include "quor/portable_math.hpp"
#include "tables.hpp"

namespace quor::portable {
namespace {

struct Approx {
  Dd v;
  double err;  // absolute
};

// asin(u) for 0 <= u.hi <= 1/2: a0 + c1 h + h^2 (c2 + c3 h + ... + c11 h^9).
// The series left out after c11 is below 2^-90 of the result (checked by the
// generator). The tail T = h^2 (...) is at most 0.39 2^-16. Every c_n is
// positive and |c_{n+1} h| < 2^-6 c_n, so no sum in the tail cancels: h.hi^2
// rounds once, the leading sum c2 + c3 h and its path to T (two sums, two
// products) five times more, and the rest of the polynomial, below 2^-6 of
// it, adds under 2^-53 |T|. h.lo enters through the term 2 c2 h.hi h.lo
// (what is left is below 2^-60 of the tail): |T error| <= 8 2^-53 |T|. c1 h errs by
// 2^-102 |c1 h|, the table by 2^-106, and the sums of the low parts by
// 3 2^-53 (|T| + 2^-51 |result|). So the error is at most
// 2^-49 |T| + 2^-100 |result|.
// The first pass (kExactLin false) rounds c1.hi h.hi once instead: see the
// bound where it is formed.
template <bool kExactLin>
Approx asinSmall(Dd u) {
  const double shifted = u.hi * 128.0 + 0x1.8p52;  // rounded to an integer j
  const AsinEntry& e = kAsin[bitsOf(shifted) & 0x7f];
  // Exact, as in the reduction of sin: Sterbenz for j >= 1.
  const Dd h = twoSum(u.hi - (shifted - 0x1.8p52) * 0x1p-7, u.lo);
  const double* c = e.c;
  const double x = h.hi;
  // Estrin's scheme: the same sum in a third of Horner's dependent steps.
  const double x2 = x * x;
  const double x4 = x2 * x2;
  const double low = (c[0] + x * c[1]) + x2 * (c[2] + x * c[3]);
  const double high = (c[4] + x * c[5]) + x2 * (c[6] + x * c[7]);
  const double p = low + x4 * (high + x4 * (c[8] + x * c[9]));
  const double tail = x2 * p + 2.0 * c[0] * x * h.lo;
  if constexpr (kExactLin) {
    const Dd lin = mul(e.c1, h);
    const Dd s = twoSum(e.a0.hi, lin.hi);
    const Dd v = fastTwoSum(s.hi, s.lo + ((e.a0.lo + lin.lo) + tail));
    return {v, 0x1p-49 * abs(tail) + 0x1p-100 * abs(v.hi)};
  } else {
    // c1 h = RN(c1.hi h.hi) + c1.hi h.lo + c1.lo h.hi + (c1.lo h.lo, below
    // 2^-106 |c1 h|) and the rounding error of the head: the cross terms err
    // as mul's do, within its 2^-102 |c1 h|; the head adds at most
    // 2^-53 |lin|, counted twice over.
    const double lin = e.c1.hi * h.hi;
    const Dd s = twoSum(e.a0.hi, lin);
    const Dd v = fastTwoSum(s.hi, s.lo + ((e.a0.lo + (e.c1.hi * h.lo + e.c1.lo * h.hi)) + tail));
    return {v, 0x1p-49 * abs(tail) + 0x1p-52 * abs(lin) + 0x1p-100 * abs(v.hi)};
  }
}

// sqrt(z) as a double-double for 2^-55 <= z <= 1/4: s = RN(sqrt z), and one
// Newton correction (z - s^2) / (2 s) with z - s^2 formed exactly (s^2 by
// twoProd, z - s^2.hi exact by Sterbenz) but for one rounding. Relative error
// below 2^-104.
Dd sqrtDd(double z) {
  const double s = std::sqrt(z);  // IEEE square root, correctly rounded
  const Dd sq = twoProd(s, s);
  const double residual = (z - sq.hi) - sq.lo;
  return fastTwoSum(s, residual / (2.0 * s));
}

}  // namespace

double acos(double x) {
  if (x != x) return x + x;
  const double ax = abs(x);
  if (ax > 1.0) return (x - x) / (x - x);  // invalid: NaN
  if (x == 1.0) return 0.0;
  if (x == -1.0) return 0x1.921fb54442d18p+1;  // RN(pi)

  // acos x = base + k asin u:
  //   |x| <= 1/2: u = |x|, pi/2 -+ asin u;
  //   |x| > 1/2:  u = sqrt((1 - |x|)/2), 2 asin u for x > 0, pi - 2 asin u.
  // 1 - |x| is exact (Sterbenz) and so is halving it: z lies in [2^-54, 1/4],
  // and sqrt(z) errs by 2^-104, which moves asin by at most 1.16 2^-104 of
  // itself. k asin u is exact. The result is at least pi/3 where base != 0,
  // and |k asin u| <= pi/3 <= base/1.5 there: the sum rounds only in its low
  // part, by 2^-104 |result|, and the tables' pi/2 and pi by 2^-107. The
  // sign picks base and k by indexing; the two ways to u stay a branch, as
  // the square root and its correction cost more than a mispredicted jump.
  const int big = ax > 0.5;
  const int negative = x < 0;
  const Dd u = big ? sqrtDd((1.0 - ax) * 0.5) : Dd{ax, 0.0};
  constexpr Dd kBase[4] = {kPiOver2, kPiOver2, {0.0, 0.0}, kPi};
  constexpr double kFactor[4] = {-1.0, 1.0, 2.0, -2.0};
  const int which = 2 * big + negative;
  const double k = kFactor[which];
  const Dd base = kBase[which];
  const auto decides = [&](Approx s, double& out) {
    const Dd sum = twoSum(base.hi, k * s.v.hi);
    const Dd v = fastTwoSum(sum.hi, sum.lo + (base.lo + k * s.v.lo));
    return roundsTo(v.hi, v.lo, abs(k) * s.err + 0x1p-102 * abs(v.hi), out);
  };
  double out;
  if (decides(asinSmall<false>(u), out)) return out;
  return decides(asinSmall<true>(u), out) ? out : mpfrAcos(x);
}

}  // namespace quor::portable
