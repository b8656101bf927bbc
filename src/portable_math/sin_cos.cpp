// cos and sin: reduce to |r| <= pi/4, split r = j/128 + t with |t| <= 2^-8,
// and expand sin(j/128 + t), cos(j/128 + t) around the tabulated sin(j/128),
// cos(j/128). Every error bound is relative to the quantity it names unless
// it says "absolute".
#include <cstdint>

#include "double_double.hpp"
#include "mpfr_fallback.hpp"
#include "quor/portable_math.hpp"
#include "tables.hpp"
#include "trig_reduction.hpp"

namespace quor::portable {
namespace {

// An approximation hi + lo of a value, and a bound on its absolute error.
struct Approx {
  Dd v;
  double err;
};

Approx negate(Approx a) { return {{-a.v.hi, -a.v.lo}, a.err}; }

// The pieces of sin(r) and cos(r) for r = a + t, a = j/128.
struct Expansion {
  const SinCosEntry* table;
  Dd t;
  double cm1;  // cos t - 1
  double sm1;  // sin t - t
};

// r >= 0 with r.hi <= pi/4 (1 + 2^-50), so j <= 101.
Expansion expand(Dd r) {
  // Rounded to an integer by the 1.5 2^52 shifter; its low bits are j.
  const double shifted = r.hi * 128.0 + 0x1.8p52;
  const auto j = static_cast<int>(bitsOf(shifted) & 0xff);
  const double a = (shifted - 0x1.8p52) * 0x1p-7;
  // |r.hi - a| <= 2^-8 and, for j >= 1, a/2 <= r.hi <= 2a: the difference is
  // exact (Sterbenz), and t = r - a exactly as a double-double.
  const Dd t = twoSum(r.hi - a, r.lo);
  const double t2 = t.hi * t.hi;
  // sin t - t = -t^3/6 + t^5/120 - t^7/5040 + t^9/362880 - ..., the first
  // term left out below 2^-105 |t|. |sm1| <= 2^-18.58 |t|. The product of
  // t.hi, t2 and a polynomial near -1/6 holds five roundings (the constant
  // 1/6 included): relative error <= 5 2^-53. t.lo enters through the
  // derivative cos t - 1 = -t^2/2: the term -t.lo t2/2; what is left of it is
  // below 2^-53 2^-17 2^-53 |t|.
  const double sm1 = t.hi * t2 *
                         (-0x1.5555555555555p-3 +
                          t2 * (0x1.1111111111111p-7 + t2 * (-0x1.a01a01a01a01ap-13 + t2 * 0x1.71de3a556c734p-19))) -
                     t.lo * t2 * 0.5;
  // cos t - 1 = -t^2/2 + t^4/24 - t^6/720 + t^8/40320 - ..., the first term
  // left out below 2^-88. t^2 = t.hi^2 + 2 t.hi t.lo + O(2^-122): the
  // cross term is -t.hi t.lo. |cm1| <= 2^-17; the leading -t2/2 rounds once
  // (2^-53 |cm1|), the rest is below 2^-36 |cm1| and rounds a few times.
  const double cm1 =
      -0.5 * t2 +
      (t2 * t2 * (0x1.5555555555555p-5 + t2 * (-0x1.6c16c16c16c17p-10 + t2 * 0x1.a01a01a01a01ap-16)) - t.hi * t.lo);
  return {&kSinCos[j], t, cm1, sm1};
}

// sum of a double-double head, a double-double product and a double: the
// head and product add exactly (twoSum), the low parts and the small term
// round at most three times, each by 2^-53 of a sum below |small| + 2^-51 |h|.
Dd addThree(Dd head, Dd product, double small) {
  const Dd s = twoSum(head.hi, product.hi);
  return fastTwoSum(s.hi, s.lo + ((head.lo + product.lo) + small));
}

// sin(a + t) = S + C t + S (cos t - 1) + C (sin t - t).
// Error of the two small products: S.hi cm1 errs by 2^-53 (cm1) + 2^-53
// (S.lo dropped) + 2^-53 (product) of itself; C.hi sm1 by 5 2^-53 + 2 2^-53;
// their sum by 2^-53; the additions in addThree by 3 2^-53 (|small| +
// 2^-51 |h|); C t by 2^-102 |C t|, the table by 2^-106. In all at most
// 2^-49 (|S.hi cm1| + |C.hi sm1|) + 2^-100 |h|.
Approx sinOfExpansion(const Expansion& e) {
  const double u1 = e.table->sin.hi * e.cm1;
  const double u2 = e.table->cos.hi * e.sm1;
  const Dd v = addThree(e.table->sin, mul(e.table->cos, e.t), u1 + u2);
  return {v, 0x1p-49 * (abs(u1) + abs(u2)) + 0x1p-100 * abs(v.hi)};
}

// cos(a + t) = C - S t + C (cos t - 1) - S (sin t - t), bounded the same way.
Approx cosOfExpansion(const Expansion& e) {
  const double u1 = e.table->cos.hi * e.cm1;
  const double u2 = e.table->sin.hi * e.sm1;
  const Dd st = mul(e.table->sin, e.t);
  const Dd v = addThree(e.table->cos, {-st.hi, -st.lo}, u1 - u2);
  return {v, 0x1p-49 * (abs(u1) + abs(u2)) + 0x1p-100 * abs(v.hi)};
}

// sin and cos of a reduced argument |r| <= pi/4 (1 + 2^-50), both odd/even
// in r. An error dr of r moves sin r by at most |dr| and cos r by at most
// |r dr|: with |dr| <= rel |r| + abs and |r| <= 1.12 |sin r|, |r| <= 1.12
// cos r, that is within 1.5 rel |result| + abs, added by the caller when r
// was reduced.
Approx sinReduced(Dd r) {
  if (r.hi < 0) return negate(sinReduced({-r.hi, -r.lo}));
  return sinOfExpansion(expand(r));
}

Approx cosReduced(Dd r) {
  if (r.hi < 0) r = {-r.hi, -r.lo};
  return cosOfExpansion(expand(r));
}

constexpr double kPiOver4 = 0x1.921fb54442d18p-1;  // RN(pi/4) < pi/4

// sin(x) for |x| >= 2^-26, and cos(x) with the quadrant moved by one:
// cos(x) = sin(x + pi/2).
Approx sinWithQuadrant(double ax, int extra) {
  if (ax <= kPiOver4 && extra == 0) return sinReduced({ax, 0.0});
  if (ax <= kPiOver4) return cosReduced({ax, 0.0});
  const Reduced red = reduceQuadrant(ax);
  const int q = (red.quadrant + extra) & 3;
  Approx a = (q & 1) != 0 ? cosReduced(red.r) : sinReduced(red.r);
  a.err += red.err_rel * 1.5 * abs(a.v.hi) + red.err_abs;
  return q >= 2 ? negate(a) : a;
}

}  // namespace

double sin(double x) {
  const double ax = abs(x);
  // NaN stays NaN; sin(+-inf) is an invalid operation.
  if (!(ax <= 0x1.fffffffffffffp+1023)) return x - x;
  // |sin x - x| < |x|^3/6 < 2^-54 |x| below 2^-26: RN(sin x) = x, signed zero
  // and subnormals included.
  if (ax < 0x1p-26) return x;
  Approx a = sinWithQuadrant(ax, 0);
  if (x < 0) a = negate(a);
  double out;
  return roundsTo(a.v.hi, a.v.lo, a.err, out) ? out : mpfrSin(x);
}

double cos(double x) {
  const double ax = abs(x);
  if (!(ax <= 0x1.fffffffffffffp+1023)) return x - x;
  // 1 - cos x <= x^2/2 <= 2^-55 up to 2^-27, below the tie 1 - 2^-54.
  if (ax <= 0x1p-27) return 1.0;
  const Approx a = sinWithQuadrant(ax, 1);
  double out;
  return roundsTo(a.v.hi, a.v.lo, a.err, out) ? out : mpfrCos(x);
}

}  // namespace quor::portable
