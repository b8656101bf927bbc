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

// u = x0 + h with x0 = j/128 the nearest such point to u.hi, and h exact as a
// double-double: u.hi - x0 is exact, by Sterbenz for j >= 1.
struct Expansion {
  int j;
  Dd h;
};

Expansion expand(Dd u) {
  const double shifted = u.hi * 128.0 + 0x1.8p52;  // rounded to an integer j
  return {static_cast<int>(bitsOf(shifted) & 0x7f), twoSum(u.hi - (shifted - 0x1.8p52) * 0x1p-7, u.lo)};
}

// T = h^2 (c2 + c3 h + ... + c11 h^9), the series of asin(x0 + h) past its
// linear term, for |h| <= 2^-8 (1 + 2^-18); kToC9 stops at c9 h^7. The
// series left out after c11 is below 2^-90 of asin(x0 + h), after c9 below
// 2^-75.8 (both checked by the generator). T is at most
// 0.39 2^-16. Every c_n is positive and |c_{n+1} h| < 2^-6 c_n, so no sum
// cancels: h.hi^2 rounds once, the leading sum c2 + c3 h and its path to T
// (two sums, two products) five times more, and the rest of the polynomial,
// below 2^-6 of it, adds under 2^-53 |T|. h.lo enters through the term
// 2 c2 h.hi h.lo (what is left is below 2^-60 of the tail): the computed T
// errs by at most 8 2^-53 |T|.
template <bool kToC9>
double asinTail(const double* c, Dd h) {
  const double x = h.hi;
  // Estrin's scheme: the same sum in a third of Horner's dependent steps.
  const double x2 = x * x;
  const double x4 = x2 * x2;
  const double low = (c[0] + x * c[1]) + x2 * (c[2] + x * c[3]);
  const double high = (c[4] + x * c[5]) + x2 * (c[6] + x * c[7]);
  double p;
  if constexpr (kToC9)
    p = low + x4 * high;
  else
    p = low + x4 * (high + x4 * (c[8] + x * c[9]));
  return x2 * p + 2.0 * c[0] * x * h.lo;
}

struct Approx {
  Dd v;
  double err;  // absolute
};

// asin(u) for 0 <= u.hi <= 1/2: a0 + c1 h + T. c1 h errs by 2^-102 |c1 h|,
// the table by 2^-106, T by 8 2^-53 |T|, and the sums of the low parts by
// 3 2^-53 (|T| + 2^-51 |result|). So the error is at most
// 2^-49 |T| + 2^-100 |result|.
Approx asinSmall(Dd u) {
  const Expansion x = expand(u);
  const AsinEntry& e = kAsin[x.j];
  const double tail = asinTail<false>(e.c, x.h);
  const Dd lin = mul(e.c1, x.h);
  const Dd s = twoSum(e.a0.hi, lin.hi);
  const Dd v = fastTwoSum(s.hi, s.lo + ((e.a0.lo + lin.lo) + tail));
  return {v, 0x1p-49 * abs(tail) + 0x1p-100 * abs(v.hi)};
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

// The second pass and the exact fallback for -1 < x < 1, as the fast path
// leaves them:
// acos x = base + k asin u:
//   |x| <= 1/2: u = |x|, pi/2 -+ asin u;
//   |x| > 1/2:  u = sqrt((1 - |x|)/2), 2 asin u for x > 0, pi - 2 asin u.
// 1 - |x| is exact (Sterbenz) and so is halving it: z lies in [2^-54, 1/4],
// and sqrt(z) errs by 2^-104, which moves asin by at most 1.16 2^-104 of
// itself. k asin u is exact. The result is at least pi/3 where base != 0,
// and |k asin u| <= pi/3 <= base/1.5 there: the sum rounds only in its low
// part, by 2^-104 |result|, and the tables' pi/2 and pi by 2^-107.
[[gnu::noinline]] double acosSlow(double x) {
  const double ax = abs(x);
  const int big = ax > 0.5;
  const int negative = x < 0;
  const Dd u = big ? sqrtDd((1.0 - ax) * 0.5) : Dd{ax, 0.0};
  constexpr Dd kBase[4] = {kPiOver2, kPiOver2, {0.0, 0.0}, kPi};
  constexpr double kFactor[4] = {-1.0, 1.0, 2.0, -2.0};
  const int which = 2 * big + negative;
  const double k = kFactor[which];
  const Dd base = kBase[which];
  const Approx s = asinSmall(u);
  const Dd sum = twoSum(base.hi, k * s.v.hi);
  const Dd v = fastTwoSum(sum.hi, sum.lo + (base.lo + k * s.v.lo));
  double out;
  return roundsTo(v.hi, v.lo, abs(k) * s.err + 0x1p-102 * abs(v.hi), out) ? out : mpfrAcos(x);
}

// The fast path for -1 < x < 1: true when the rounding test decides, with the
// result in `out`. No branch on the sign of x, which picks table entries by
// indexing. The size of x picks the way to u by a branch: both ways formed
// and one picked without a branch, the square root and the division would
// delay every call, also the half that has no use for them; on signs and
// sizes at random the branch is mispredicted half the time and still costs
// less (0.8 of the time on x86-64). u = 2^-53 below.
bool acosFast(double x, double ax, double& out) {
  const int big = ax > 0.5;
  const int which = 2 * big + static_cast<int>(bitsOf(x) >> 63);
  Dd u{ax, 0.0};
  if (big) {
    // For |x| > 1/2, z = (1 - |x|)/2 is exact and in [2^-54, 1/4]. u = sh +
    // ds with sh the 26-bit head of s = RN(sqrt z) (Veltkamp's split): sh^2
    // is exact, and so is z - sh^2 (Sterbenz: sh = s (1 +- 2^-26)), and
    // sqrt z - sh = (z - sh^2) / (sh + sqrt z). Against s for sqrt z the sum
    // errs by 1.51u, the quotient by 2.52u of itself, and itself is below
    // 2^-25.99 sqrt z: u = sqrt z (1 +- 2^-77.6).
    const double z = (1.0 - ax) * 0.5;
    const double s = std::sqrt(z);
    const double sh = split(s).hi;
    u = {sh, (z - sh * sh) / (sh + s)};
  }
  // |h| <= 2^-8 + |u.lo| <= 2^-8 (1 + 2^-18).
  const Expansion xp = expand(u);
  const Dd h = xp.h;
  const double tail = asinTail<true>(kAsin[xp.j].c, h);
  const AcosEntry& e = kAcos[xp.j];
  static constexpr double kFactor[4] = {-1.0, 1.0, 2.0, -2.0};
  const double k = kFactor[which];
  const Dd base = e.base[which];

  // acos x = base + k (c1 h + T). c1 h: the head of c1 (26 bits) times the
  // head of h.hi (26 bits, Veltkamp) is exact; the cross terms round, each
  // product and sum by u of something below 2^-25 |c1 h|, c1.head + c1.tail
  // misses c1 by 2^-79 |c1|, and c1.tail h.lo (below 2^-79 |c1 h|) is left
  // out: the error is below 2^-76.4 |c1 h|.
  const double hh = split(h.hi).hi;
  const double lin = e.c1_head * hh;
  const double cross = e.c1_head * (h.hi - hh) + (e.c1_tail * h.hi + e.c1_head * h.lo);
  // k lin is exact, and base.hi = 0 (x > 1/2, j = 0) or |base.hi| > 2^-6 >
  // |k lin| (|k c1 h| <= 2 1.155 2^-8 (1 + 2^-18)): the first sum is exact.
  const Dd w = fastTwoSum(base.hi, k * lin);
  // Three sums of low parts: 3u (|k T| + |k cross| + |base.lo| + |w.lo|).
  // Their total is below 2^-16 and |w.hi| >= 2^-7.1, or else base = 0 and
  // the total is below 2^-16 |w.hi|: the last sum is exact.
  const Dd v = fastTwoSum(w.hi, w.lo + (base.lo + k * (cross + tail)));
  // In all, against R = acos x: |k| (8u + 3u) |T| for T; the rest relative
  // to R, as |k c1 h| <= 1.01 |R|, |base| <= 2.2 |R|, |k asin u| <= |R|: the
  // sqrt's 2^-77.6 moves R by 1.16 2^-77.6 |R|, c1 h errs by 2 2^-76.4 |R|,
  // the sums by 3u (2 2^-25 + 2^-51) |R|, the tables by 2^-104.8 |R|, and the
  // series left out by 2^-75.8 |R|: below 2^-73.8 |R| together. The bound
  // below also holds the rounding test's widening, 2^-104 |v.hi| and 2^-52
  // of itself.
  const double wide = 0x1p-49 * abs(k * tail) + 0x1p-73 * abs(v.hi);
  return roundsWithin(v.hi, v.lo, wide, out);
}

}  // namespace

double acos(double x) {
  const double ax = abs(x);
  double out;
  if (ax < 1.0) return acosFast(x, ax, out) ? out : acosSlow(x);
  if (x != x) return x + x;
  if (x == 1.0) return 0.0;
  if (x == -1.0) return 0x1.921fb54442d18p+1;  // RN(pi)
  return (x - x) / (x - x);                    // |x| > 1, invalid: NaN
}

}  // namespace quor::portable
