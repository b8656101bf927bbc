#include "mpfr_fallback.hpp"

#include <mpfr.h>

namespace quor::portable {
namespace {

struct Number {
  mpfr_t v;
  explicit Number(mpfr_prec_t precision) { mpfr_init2(v, precision); }
  Number(const Number&) = delete;
  Number& operator=(const Number&) = delete;
  ~Number() { mpfr_clear(v); }
};

// RN(f(args)) as a binary64, subnormals included. MPFR rounds correctly to
// any precision, so the result is first taken at 53 bits; when it lands below
// 2^-1022 it is taken again at the precision the subnormal grid leaves
// (exponent + 1074 bits). Below 2^-1074 the only candidates are 0 and 2^-1074:
// RN picks 2^-1074 exactly when the value exceeds the tie 2^-1075, which the
// value rounded towards zero and its ternary flag tell. Results of f are
// never negative here.
template <class F>
double roundToDouble(F f) {
  Number r(53);
  f(r.v, MPFR_RNDN);
  if (!mpfr_regular_p(r.v) || mpfr_get_exp(r.v) > -1022) return mpfr_get_d(r.v, MPFR_RNDN);
  const mpfr_exp_t exponent = mpfr_get_exp(r.v);
  if (exponent > -1074) {
    Number sub(static_cast<mpfr_prec_t>(exponent + 1074));
    f(sub.v, MPFR_RNDN);
    return mpfr_get_d(sub.v, MPFR_RNDN);
  }
  Number towards_zero(64);
  const int ternary = f(towards_zero.v, MPFR_RNDZ);
  const int vs_tie = mpfr_cmp_si_2exp(towards_zero.v, 1, -1075);
  return vs_tie > 0 || (vs_tie == 0 && ternary != 0) ? 0x1p-1074 : 0.0;
}

template <int (*Fn)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)>
double unary(double x) {
  Number in(53);
  mpfr_set_d(in.v, x, MPFR_RNDN);
  return roundToDouble([&](mpfr_ptr out, mpfr_rnd_t rnd) { return Fn(out, in.v, rnd); });
}

}  // namespace

double mpfrCos(double x) { return unary<mpfr_cos>(x); }
double mpfrSin(double x) { return unary<mpfr_sin>(x); }
double mpfrAcos(double x) { return unary<mpfr_acos>(x); }

double mpfrPow(double x, double y) {
  Number base(53);
  Number exponent(53);
  mpfr_set_d(base.v, x, MPFR_RNDN);
  mpfr_set_d(exponent.v, y, MPFR_RNDN);
  return roundToDouble([&](mpfr_ptr out, mpfr_rnd_t rnd) { return mpfr_pow(out, base.v, exponent.v, rnd); });
}

}  // namespace quor::portable
