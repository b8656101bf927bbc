// cos and sin: reduce to |r| <= pi/4, split r = j/128 + t with |t| <= 2^-8,
// and expand around the tabulated sin(j/128), cos(j/128). Every error bound
// is relative to the quantity it names unless it says "absolute".
//
// Which of sin r, cos r and which sign a quadrant needs is chosen by indexing
// and by multiplying with +-1 (exact), not by branches: over random
// arguments those branches would be mispredicted half the time.
#include <cstdint>

#include "double_double.hpp"
#include "mpfr_fallback.hpp"
#include "quor/portable_math.hpp"
#include "tables.hpp"
#include "trig_reduction.hpp"

namespace quor::portable {
namespace {

// +1.0 or -1.0.
double signOf(std::uint64_t negative) { return fromBits(bitsOf(1.0) | (negative << 63)); }

// An approximation hi + lo of a value, and a bound on its absolute error.
struct Approx {
  Dd v;
  double err;
};

// sin r (odd == 0) or cos r (odd == 1) for 0 <= r.hi <= pi/4 (1 + 2^-50).
// With a = j/128 and t = r - a, both are P + Q t + P (cos t - 1) + Q (sin t - t):
//   sin(a + t): P = sin a, Q = cos a;   cos(a + t): P = cos a, Q = -sin a.
// The first pass (kExactQt false) rounds Q.hi t.hi once, which errs by up to
// 2^-53 |Q.hi t.hi| <= 2^-61 |Q|: the rounding test still decides nearly
// every input, at a fraction of the cost of the exact product that the
// second pass (kExactQt true) forms.
template <bool kExactQt>
Approx kernel(Dd r, int odd) {
  // Rounded to an integer by the 1.5 2^52 shifter; its low bits are j <= 101.
  const double shifted = r.hi * 128.0 + 0x1.8p52;
  const SinCosEntry& e = kSinCos[bitsOf(shifted) & 0xff];
  const double a = (shifted - 0x1.8p52) * 0x1p-7;
  // |r.hi - a| <= 2^-8 and, for j >= 1, a/2 <= r.hi <= 2a: the difference is
  // exact (Sterbenz), and t = r - a exactly as a double-double.
  const Dd t = twoSum(r.hi - a, r.lo);
  const double t2 = t.hi * t.hi;
  // sin t - t = -t^3/6 + t^5/120 - t^7/5040 + t^9/362880 - ..., the first
  // term left out below 2^-105 |t|. |sm1| <= 2^-18.58 |t|. The product of
  // t.hi, t2 and a polynomial near -1/6 holds six roundings (the constant
  // 1/6 included; the other terms are below 2^-15 of it, so nothing cancels):
  // relative error <= 6 2^-53. t.lo enters through the
  // derivative cos t - 1 = -t^2/2: the term -t.lo t2/2; what is left of it is
  // below 2^-53 2^-17 2^-53 |t|.
  const double t4 = t2 * t2;
  // Both polynomials in Estrin's form: fewer dependent steps than Horner's.
  const double sm1 = t.hi * t2 *
                         ((-0x1.5555555555555p-3 + t2 * 0x1.1111111111111p-7) +
                          t4 * (-0x1.a01a01a01a01ap-13 + t2 * 0x1.71de3a556c734p-19)) -
                     t.lo * t2 * 0.5;
  // cos t - 1 = -t^2/2 + t^4/24 - t^6/720 + t^8/40320 - ..., the first term
  // left out below 2^-88. t^2 = t.hi^2 + 2 t.hi t.lo + O(2^-122): the
  // cross term is -t.hi t.lo. |cm1| <= 2^-17; the leading -t2/2 rounds once
  // (2^-53 |cm1|), the rest is below 2^-36 |cm1| and rounds a few times.
  const double cm1 =
      -0.5 * t2 +
      (t4 * ((0x1.5555555555555p-5 + t2 * -0x1.6c16c16c16c17p-10) + t4 * 0x1.a01a01a01a01ap-16) - t.hi * t.lo);

  const Dd pq[3] = {e.sin, e.cos, {-e.sin.hi, -e.sin.lo}};
  const Dd p = pq[odd];
  const Dd q = pq[odd + 1];
  // Error: P.hi cm1 errs by 2^-53 (cm1) + 2^-53 (P.lo dropped) + 2^-53
  // (product) of itself; Q.hi sm1 by 6 2^-53 + 2 2^-53; their sum by 2^-53;
  // the low sums below by 3 2^-53 (|small| + 2^-51 |h|); Q t by 2^-102 |Q t|,
  // the table by 2^-106. |P| <= 2 |result| and |Q t| <= 1.2 |result| (for
  // j >= 1, r >= 2^-8; for j = 0, P = 0 or the result is near 1). In all at
  // most 2^-49 (|P.hi cm1| + |Q.hi sm1|) + 2^-100 |h|.
  const double u1 = p.hi * cm1;
  const double u2 = q.hi * sm1;
  if constexpr (kExactQt) {
    const Dd qt = mul(q, t);
    const Dd s = twoSum(p.hi, qt.hi);
    const Dd v = fastTwoSum(s.hi, s.lo + ((p.lo + qt.lo) + (u1 + u2)));
    return {v, 0x1p-49 * (abs(u1) + abs(u2)) + 0x1p-100 * abs(v.hi)};
  } else {
    // Q t = RN(Q.hi t.hi) + Q.hi t.lo + Q.lo t.hi + (Q.lo t.lo, below
    // 2^-106 |Q t|) and the rounding error of the head: the cross terms err
    // as mul's do, within its 2^-102 |Q t|; the head adds at most
    // 2^-53 |qt|, counted twice over.
    const double qt = q.hi * t.hi;
    const Dd s = twoSum(p.hi, qt);
    const Dd v = fastTwoSum(s.hi, s.lo + ((p.lo + (q.hi * t.lo + q.lo * t.hi)) + (u1 + u2)));
    return {v, 0x1p-49 * (abs(u1) + abs(u2)) + 0x1p-52 * abs(qt) + 0x1p-100 * abs(v.hi)};
  }
}

constexpr double kPiOver4 = 0x1.921fb54442d18p-1;  // RN(pi/4) < pi/4

// sin |x| for |x| >= 2^-26 with the quadrant moved by `extra`, since
// cos x = sin(|x| + pi/2); `negative` flips the sign of the result.
double sinShifted(double ax, int extra, std::uint64_t negative, double x, double (*exact)(double)) {
  Reduced red{0, {ax, 0.0}, 0.0, 0.0};
  if (ax > kPiOver4) red = reduceQuadrant(ax);
  const int q = (red.quadrant + extra) & 3;
  // quadrant q: sin r, cos r, -sin r, -cos r. For r < 0 the kernel takes
  // |r|: sin is odd, cos even.
  const std::uint64_t r_negative = bitsOf(red.r.hi) >> 63;
  const double r_sign = signOf(r_negative);
  const int odd = q & 1;
  const Dd r{red.r.hi * r_sign, red.r.lo * r_sign};
  const double sign =
      signOf(negative ^ static_cast<std::uint64_t>(q >> 1) ^ (r_negative & static_cast<std::uint64_t>(1 - odd)));
  // An error dr of r moves sin r by at most |dr| and cos r by at most
  // |r dr|: with |dr| <= rel |r| + abs and |r| <= 1.12 |sin r|, |r| <= 1.12
  // cos r, that is within 1.5 rel |result| + abs.
  const auto decides = [&](Approx a, double& out) {
    a.err += red.err_rel * 1.5 * abs(a.v.hi) + red.err_abs;
    return roundsTo(a.v.hi * sign, a.v.lo * sign, a.err, out);
  };
  double out;
  if (decides(kernel<false>(r, odd), out)) return out;
  return decides(kernel<true>(r, odd), out) ? out : exact(x);
}

// The fast path serves 2^-26 <= |x| < 2^12, where k below stays under 2^18.
bool inFastRange(double ax) { return bitsOf(ax) - bitsOf(0x1p-26) < bitsOf(0x1p12) - bitsOf(0x1p-26); }

// sin(ax + offset pi/128) for ax in the fast range, with offset 0, 64 or 128:
// sin x, cos x = sin(|x| + pi/2) and sin x = -sin|x| = sin(|x| + pi) for
// x < 0. True when the rounding test decides: then `out` is the result.
// u = 2^-53 below; every bound is first order in u, the terms of order u^2
// covered by the slack of the rounded exponents. Inlined into sin and cos:
// as a call, `out` would go through memory.
[[gnu::always_inline]] inline bool fastSin(double ax, std::uint64_t offset, double& out) {
  // ax = k pi/128 + r: k = RN(ax 128/pi) by the 1.5 2^52 shifter (the
  // rounded product errs by < 2^-32), so |r| < 0.01228 < 2^-6.34.
  const double shifted = ax * kInvPiTimes128 + 0x1.8p52;
  const double kd = shifted - 0x1.8p52;
  // kd P1 is exact (k < 2^18, P1 of 35 bits). y1 = ax - kd P1 is exact: for
  // k = 0 it is ax; for k >= 1 both terms are multiples of 2^-59 (ax > 2^-7,
  // P1 a multiple of 2^-40) and |y1| <= |r| + k 2^-44.4 < 2^-6.
  const double y1 = ax - kd * kPiOver128[0];
  // Veltkamp's split: rh of 26 significant bits, y1 - rh exact and at most
  // half an ulp of rh: below 2^-26 |rh|, and below 2^-33 as |y1| < 2^-6.
  const double rh = split(y1).hi;
  // rl = y1 - rh - k (P2 + P3): k P2 exact, |k P2| < k 2^-44.5, |k P3| <
  // k 2^-82.6; the two subtractions and k P3 round, and pi/128 - P1 - P2 -
  // P3 is below 2^-136: r = rh + rl + e_red with |e_red| <= 2u (2^-33 + k
  // 2^-44.5) + k 2^-134 <= k 2^-84.9, and e_red = 0 for k = 0. |rl| <=
  // 2^-26 |rh| + k 2^-44.4.
  const double rl = ((y1 - rh) - kd * kPiOver128[1]) - kd * kPiOver128[2];
  const double rd = rh + rl;  // r (1 + u) + e_red

  // R = sin(t + r), t = i pi/128, is S + C r + S (cos r - 1) + C (sin r - r)
  // with S = sin t, C = cos t. The low bits of `shifted` are k.
  const CirclePoint& p = kCircle[(bitsOf(shifted) + offset) & 255];
  // Exact: 26 by 26 bits.
  const double a = p.cos_head * rh;
  // Exact: S.hi = 0, or |S.hi| >= 2^-6 > |a| (both checked by the table's
  // generator).
  const Dd s = fastTwoSum(p.sin.hi, a);
  const double cd = p.cos_head + p.cos_tail;  // C (1 + 1.01u)

  // Taylor series to r^8 and r^9: what is left out is below 2^-71 of either
  // sum. cm1 = cos r - 1 <= 0 errs by 5.01u of itself: rd^2 by 3u, the
  // polynomial (-1/2 plus terms below 2^-17 of it) by 1.0001u, the product
  // by u. sm1 = sin r - r errs by 8u: rd^3 by 5u, the polynomial by 2u
  // (the rounded -1/6 and the sum), the product by u.
  const double r2 = rd * rd;
  const double cm1 =
      r2 * (-0.5 + r2 * (0x1.5555555555555p-5 + r2 * (-0x1.6c16c16c16c17p-10 + r2 * 0x1.a01a01a01a01ap-16)));
  const double sm1 = rd * r2 *
                     (-0x1.5555555555555p-3 +
                      r2 * (0x1.1111111111111p-7 + r2 * (-0x1.a01a01a01a01ap-13 + r2 * 0x1.71de3a556c734p-19)));
  // S cm1 and C sm1 with their errors: 7.01u |u1| (S.lo dropped, product)
  // and 10.01u |u2|, both within 2^-49.6 (|u1| + |u2|).
  const double u1 = p.sin.hi * cm1;
  const double u2 = cd * sm1;
  // C r = C.head rh (exact, a) + C.tail rh + cd rl, up to u |C.tail rh| +
  // 2^-53 |C.tail| |rh| + 2.01u |rl| <= 2^-83.9 + k 2^-96.4; zero where S
  // = 0, as C = +-1 there.
  const double lin = p.cos_tail * rh + cd * rl;
  // Five sums, each rounding by u of what it adds up: 4.01u (|u1| + |u2|)
  // plus, where S != 0, 4.01u (|C.tail rh| + |cd rl|) + 3u 2^-52 |s| <=
  // 2^-82.4 + k 2^-95.4; where S = 0 the only inexact sum is u2 + cd rl,
  // within u (|u2| + 2^-26 |r| + k 2^-44.4).
  const double tail = s.lo + (p.sin.lo + (lin + (u1 + u2)));
  // Not fastTwoSum: where S = 0 and r is tiny, rl may outweigh rh.
  const Dd v = twoSum(s.hi, tail);

  // In all: 2^-49.1 (|u1| + |u2|), the table's 2^-106 |S|, the absolute
  // terms above, and e_red moving R by at most (1 + 2^-13.6) |e_red|. Where
  // S != 0, |R| >= sin(0.0122) > 2^-6.4 and |S| <= 2.01 |R|, so the absolute
  // terms are below 2^-75.5 |R|; where S = 0, R = +-sin r and they are below
  // 2^-79.9 |R| + k 2^-97.5. Less than the bound below, which also holds
  // the rounding test's widening, 2^-104 |v.hi| and 2^-52 of itself.
  const double wide = 0x1p-49 * (abs(u1) + abs(u2)) + 0x1p-75 * abs(v.hi) + 0x1p-84 * kd;
  return roundsWithin(v.hi, v.lo, wide, out);
}

}  // namespace

double sin(double x) {
  const double ax = abs(x);
  double out;
  if (inFastRange(ax) && fastSin(ax, (bitsOf(x) >> 63) * 128, out)) return out;
  // NaN stays NaN; sin(+-inf) is an invalid operation.
  if (!(ax <= 0x1.fffffffffffffp+1023)) return x - x;
  // |sin x - x| < |x|^3/6 < 2^-54 |x| below 2^-26: RN(sin x) = x, signed zero
  // and subnormals included.
  if (ax < 0x1p-26) return x;
  return sinShifted(ax, 0, bitsOf(x) >> 63, x, mpfrSin);
}

double cos(double x) {
  const double ax = abs(x);
  double out;
  if (inFastRange(ax) && fastSin(ax, 64, out)) return out;
  if (!(ax <= 0x1.fffffffffffffp+1023)) return x - x;
  // 1 - cos x <= x^2/2 <= 2^-55 up to 2^-27, below the tie 1 - 2^-54.
  if (ax <= 0x1p-27) return 1.0;
  return sinShifted(ax, 1, 0, x, mpfrCos);
}

}  // namespace quor::portable
