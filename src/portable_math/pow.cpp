// pow(x, y) = exp(y log x): a positive normal x and a finite y go straight to
// the computation; the special values of the C standard's Annex F next, and
// the sign of a negative base raised to an odd integer. The computation has
// three passes, each taken only where the one before cannot decide the
// rounding: a cheap one with a relative error near 2^-66 |y log x|, the
// double-double one near 2^-74, and MPFR.
#include <cstdint>

#include "double_double.hpp"
#include "log_exp.hpp"
#include "log_exp_fast.hpp"
#include "mpfr_fallback.hpp"
#include "quor/portable_math.hpp"

namespace quor::portable {
namespace {

constexpr double kInf = __builtin_inf();

enum class Parity {
  not_integer,  // y has a fractional part (or is infinite)
  odd,          // y is an odd integer
  even,         // y is an even integer
};

Parity parityOf(double y) {
  const double ay = abs(y);
  if (!(ay < 0x1p53)) return ay == kInf ? Parity::not_integer : Parity::even;  // from 2^53 on every double is even
  const auto i = static_cast<std::int64_t>(y);                                 // truncates, exact below 2^63
  if (static_cast<double>(i) != y) return Parity::not_integer;
  return (i & 1) != 0 ? Parity::odd : Parity::even;
}

// The double with its significand cut to its first 26 bits, and so products
// of two of them exact.
double head26(double x) { return clearLowBits(x, 27); }

// The first pass, for a normal x > 0 and a finite y. Returns false where it
// cannot decide the rounding, or e^t is outside the normal range.
bool powFirstPass(double x, double y, double& out) {
  // t = y log x with the log's 2^-67 |t|. y_hi l_hi is exact (26 bits each);
  // |y_lo| <= 2^-25 |y|, and l.hi - l_hi is exact. y_lo l_hi (below 2^-25 |t|)
  // rounds by 2^-78 |t|; l_lo (below 2^-16.99 |log x|), y l_lo and their sum
  // round by 2^-70 |t| each. In all, t errs by 2^-66.54 |t|. The Fast2Sum
  // normalises it exactly. (A subnormal y, or underflow in these products,
  // comes only with |t| far below 2^-55, where t.hi still bounds |t|.)
  const Dd l = logFast(x);
  const double y_hi = head26(y);
  const double l_hi = head26(l.hi);
  const double l_lo = (l.hi - l_hi) + l.lo;
  const Dd t = fastTwoSum(y_hi * l_hi, (y - y_hi) * l_hi + y * l_lo);
  // |t| < 2^-54: e^t rounds to 1 (see powAccurate). Outside (-708, 709.78),
  // and where y log x overflows (NaN here), the accurate pass decides.
  if (abs(t.hi) < 0x1p-55) {
    out = 1.0;
    return true;
  }
  if (!(t.hi > -708.0 && t.hi < 709.78)) return false;
  const Scaled e = expFast(t);
  // Relative to m, e^t errs by (e^d - 1) with d <= 2^-66.54 |t| + 2^-77.8, and
  // exp by 2^-67.1; the test's own sums lo -+ err (|lo| <= 2^-16.9) round by
  // u |lo|, 2^-69.8: in all 2^-66.54 |t| + 2^-66.98, which 2^-66 (|t| + 1) hi
  // covers with room for its own roundings (m <= hi (1 + 2^-16)). Both ends
  // hi + (lo -+ err) are then outside the interval that holds m exactly; if
  // they round alike, RN is monotonic and that is RN(m). m.hi + m.lo is
  // normal and 2^scale too (-1022 <= scale <= 1023), so scaling is exact.
  if (!roundsWithin(e.m.hi, e.m.lo, 0x1p-66 * (abs(t.hi) + 1.0) * e.m.hi, out)) return false;
  out *= pow2(e.scale);
  return true;
}

// RN(2^scale m) for e^t below e^-708 (about 2^-1021.4), where the result is
// subnormal or just above 2^-1022: m = m.hi + m.lo within err, |m.lo| <=
// ulp(m.hi)/2. Every double below 2^-1021 is a multiple of 2^-1074, so the
// result is 2^-1074 RNI(N) with N = 2^(scale + 1074) m, the integer nearest
// N, ties to even. Scaling m.hi, m.lo and err by 2^(scale + 1074) (scale >=
// -1077 and <= -1021: by 2^-3 to 2^53, on normal values) is exact.
// - N < 2^52 - 2: 2^52 + N lies in [2^52, 2^53), where the doubles are the
//   integers, and 2^52 is even: RN(2^52 + N) - 2^52 = RNI(N). 2^52 + n_hi =
//   v.hi + v.lo exactly (Fast2Sum, 2^52 > n_hi); |v.lo| <= 1/2 and |n_lo| <=
//   ulp(n_hi)/2 <= 1/2, so v.lo + n_lo and then lo -/+ wide round by at most
//   2^-53 and 2^-52: 2^-50 more than n_err keeps both ends of roundsWithin
//   outside the exact interval, and RN is monotonic. out - 2^52 < 2^53 is an
//   integer, and times 2^-1074 exact.
// - N >= 2^52 (n_hi > 2^52 + 3 implies it: |n_lo| <= 1, n_err < 2^-9): the
//   result is normal, on the grid of 53-bit m scaled by 2^scale: roundsTo(m),
//   then the scaling, exact in two factors (2^(scale + 64) normal, and a
//   normal result).
// Undecided, or N within 2 of 2^52: false, and MPFR decides.
bool roundsTiny(const Scaled& e, double err, double& out) {
  const double to_grid = pow2(e.scale + 1074);
  const double n_hi = e.m.hi * to_grid;
  const double n_lo = e.m.lo * to_grid;
  const double n_err = err * to_grid;
  if (n_hi < 0x1p52 - 2.0) {
    const Dd v = fastTwoSum(0x1p52, n_hi);
    if (!roundsWithin(v.hi, v.lo + n_lo, n_err + 0x1p-50, out)) return false;
    out = (out - 0x1p52) * 0x1p-1074;
    return true;
  }
  if (!(n_hi > 0x1p52 + 3.0) || !roundsTo(e.m.hi, e.m.lo, err, out)) return false;
  out = out * pow2(e.scale + 64) * 0x1p-64;
  return true;
}

// The accurate pass, for a finite |x| > 0, |x| != 1, and a finite y != 0 (the
// first pass decides those two).
double powAccurate(double ax, double y) {
  const Dd l = logDd(ax);
  const double t_hi = y * l.hi;
  // |t| < 2^-54: e^t lies strictly between the ties 1 - 2^-54 and 1 + 2^-53.
  if (abs(t_hi) < 0x1p-55) return 1.0;
  // e^t overflows past RN to infinity from ln((2 - 2^-53) 2^1023) ~ 709.7827,
  // and rounds to 0 up to ln(2^-1075) ~ -745.1332; t.hi errs by < 2^-60.
  if (t_hi > 709.79) return kInf;
  if (t_hi < -745.14) return 0.0;
  // Close to overflow the exact path decides.
  if (t_hi > 709.78) return mpfrPow(ax, y);
  // t = y log x: twoProd is exact (no underflow: |t| >= 2^-55 and |y| < 2^63
  // here), y l.lo rounds by 2^-105 |t|, and log's 2^-75 becomes 2^-75 |t|.
  const Dd p = twoProd(y, l.hi);
  const Dd t = fastTwoSum(p.hi, p.lo + y * l.lo);
  const Scaled e = expDd(t);
  // An error dt of t is a relative error of about dt in e^t: in all
  // (2^-75 + 2^-104) |t| + 2^-76 <= 2^-74 |t| + 2^-75, relative.
  const double err = (0x1p-74 * abs(t.hi) + 0x1p-75) * e.m.hi;
  double out;
  if (t_hi < -708.0) {
    if (roundsTiny(e, err, out)) return out;
    return mpfrPow(ax, y);
  }
  // e^t is normal here (-708 < t < 709.79), so rounding m and scaling by
  // 2^scale commute.
  if (!roundsTo(e.m.hi, e.m.lo, err, out)) return mpfrPow(ax, y);
  return out * pow2(e.scale);
}

// |x|^y for a finite |x| > 0 and a finite y.
double powPositive(double ax, double y) {
  double out;
  if (ax >= 0x1p-1022 && powFirstPass(ax, y, out)) return out;
  return powAccurate(ax, y);
}

}  // namespace

double pow(double x, double y) {
  // Positive normal x: its bits minus those of 2^-1022 lie below those of
  // +inf minus them; zero, subnormals, infinity, NaN and negatives wrap past.
  constexpr std::uint64_t kMinNormal = std::uint64_t{1} << 52, kInfBits = std::uint64_t{0x7ff} << 52;
  if (bitsOf(x) - kMinNormal < kInfBits - kMinNormal && abs(y) < kInf) return powPositive(x, y);
  if (y == 0.0 || x == 1.0) return 1.0;  // even for a NaN x or y
  if (x != x || y != y) return x + y;
  const double ax = abs(x);
  const Parity parity = parityOf(y);
  const bool negative = x < 0 || (x == 0 && bitsOf(x) >> 63 != 0);
  const bool odd_negative = negative && parity == Parity::odd;
  if (abs(y) == kInf) {
    if (ax == 1.0) return 1.0;                  // pow(-1, +-inf)
    return (ax < 1.0) == (y < 0) ? kInf : 0.0;  // +0 or +inf, whatever the sign of x
  }
  if (x == 0.0 || ax == kInf) {
    // pow(+-0, y) is infinite for y < 0, pow(+-inf, y) for y > 0; the sign is
    // the base's for an odd integer y and + otherwise.
    const double magnitude = (x == 0.0) == (y < 0) ? kInf : 0.0;
    return odd_negative ? -magnitude : magnitude;
  }
  if (x < 0 && parity == Parity::not_integer) return (x - x) / (x - x);  // invalid: NaN
  if (ax == 1.0) return odd_negative ? -1.0 : 1.0;
  const double r = powPositive(ax, y);
  return odd_negative ? -r : r;
}

}  // namespace quor::portable
