// pow(x, y) = exp(y log x): the special values of the C standard's Annex F
// first, then log |x| and the product y log |x| in double-double, exp of it,
// and the sign of a negative base raised to an odd integer.
#include <cstdint>

#include "double_double.hpp"
#include "log_exp.hpp"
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

// |x|^y for a finite |x| > 0, |x| != 1, and a finite y != 0.
double powPositive(double ax, double y) {
  const Dd l = logDd(ax);
  const double t_hi = y * l.hi;
  // |t| < 2^-54: e^t lies strictly between the ties 1 - 2^-54 and 1 + 2^-53.
  if (abs(t_hi) < 0x1p-55) return 1.0;
  // e^t overflows past RN to infinity from ln((2 - 2^-53) 2^1023) ~ 709.7827,
  // and rounds to 0 up to ln(2^-1075) ~ -745.1332; t.hi errs by < 2^-60.
  if (t_hi > 709.79) return kInf;
  if (t_hi < -745.14) return 0.0;
  // Close to those ends, and in the subnormal range, the exact path decides.
  if (t_hi > 709.78 || t_hi < -708.0) return mpfrPow(ax, y);
  // t = y log x: twoProd is exact (no underflow: |t| >= 2^-55 and |y| < 2^63
  // here), y l.lo rounds by 2^-105 |t|, and log's 2^-75 becomes 2^-75 |t|.
  const Dd p = twoProd(y, l.hi);
  const Dd t = fastTwoSum(p.hi, p.lo + y * l.lo);
  const Scaled e = expDd(t);
  // An error dt of t is a relative error of about dt in e^t: in all
  // (2^-75 + 2^-104) |t| + 2^-76 <= 2^-74 |t| + 2^-75, relative.
  const double err = (0x1p-74 * abs(t.hi) + 0x1p-75) * e.m.hi;
  double out;
  // e^t is normal here (-708 < t < 709.79), so rounding m and scaling by
  // 2^scale commute.
  if (!roundsTo(e.m.hi, e.m.lo, err, out)) return mpfrPow(ax, y);
  return out * pow2(e.scale);
}

}  // namespace

double pow(double x, double y) {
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
