/*
 * Reference results come from MPFR: each value is computed at 53 bits inside a narrowed exponent
 * range, and mpfr_check_range and mpfr_subnormalize then turn that one correct rounding into
 * binary64 overflow, underflow or subnormal results. Var scopes each mpfr_t, and Binary64Range
 * saves the global exponent limits and restores them around each call. distanceToTie works at 200
 * bits instead, to see how near the exact value lies to a rounding midpoint.
 */
#include "reference.hpp"

#include <mpfr.h>

#include <cmath>
#include <string_view>

namespace quor::check {
namespace {

// Owns one mpfr_t; copying is deleted so no value is cleared twice.
struct Var {
  mpfr_t v;
  explicit Var(mpfr_prec_t p) { mpfr_init2(v, p); }
  Var(const Var&) = delete;
  Var& operator=(const Var&) = delete;
  ~Var() { mpfr_clear(v); }
};

// With the exponent range of binary64 (MPFR's exponents are one more than
// IEEE's), every double is in range and mpfr_subnormalize rounds a result
// once onto the subnormal grid.
struct Binary64Range {
  // These initializers run before the constructor body, so they save the limits as they were
  // before narrowing.
  mpfr_exp_t emin = mpfr_get_emin();
  mpfr_exp_t emax = mpfr_get_emax();
  Binary64Range() {
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
  }
  ~Binary64Range() {
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
  }
};

using Unary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

double rounded(Unary f, double x) {
  const Binary64Range range;
  Var in(53), out(53);
  mpfr_set_d(in.v, x, MPFR_RNDN);
  // t is MPFR's ternary value, the sign of rounded minus exact; check_range and subnormalize both
  // need it to round the subnormal case only once.
  int t = f(out.v, in.v, MPFR_RNDN);
  t = mpfr_check_range(out.v, t, MPFR_RNDN);
  mpfr_subnormalize(out.v, t, MPFR_RNDN);
  return mpfr_get_d(out.v, MPFR_RNDN);
}

}  // namespace

double referenceCos(double x) { return rounded(mpfr_cos, x); }
double referenceSin(double x) { return rounded(mpfr_sin, x); }
double referenceAcos(double x) { return rounded(mpfr_acos, x); }

double referencePow(double x, double y) {
  const Binary64Range range;
  Var a(53), b(53), out(53);
  mpfr_set_d(a.v, x, MPFR_RNDN);
  mpfr_set_d(b.v, y, MPFR_RNDN);
  int t = mpfr_pow(out.v, a.v, b.v, MPFR_RNDN);
  t = mpfr_check_range(out.v, t, MPFR_RNDN);
  mpfr_subnormalize(out.v, t, MPFR_RNDN);
  return mpfr_get_d(out.v, MPFR_RNDN);
}

double distanceToTie(const char* function, double x, double y) {
  const std::string_view name = function;
  // The inputs hold doubles exactly at 53 bits; 200 bits leaves room to see the tail past the 53rd
  // bit.
  Var in(53), in2(53), exact(200), truncated(53), gap(200);
  mpfr_set_d(in.v, x, MPFR_RNDN);
  mpfr_set_d(in2.v, y, MPFR_RNDN);
  if (name == "cos") mpfr_cos(exact.v, in.v, MPFR_RNDN);
  if (name == "sin") mpfr_sin(exact.v, in.v, MPFR_RNDN);
  if (name == "acos") mpfr_acos(exact.v, in.v, MPFR_RNDN);
  if (name == "pow") mpfr_pow(exact.v, in.v, in2.v, MPFR_RNDN);
  // NaN, infinite and zero results get 0.5, the farthest a result can be from a tie.
  if (!mpfr_regular_p(exact.v)) return 0.5;
  mpfr_abs(exact.v, exact.v, MPFR_RNDN);
  // Truncation toward zero keeps 53 bits, so gap is the dropped tail in [0, 1) ulp. With truncated
  // = 1.0 (MPFR exponent 1), one ulp is 2^(1-53) = 2^-52.
  mpfr_set(truncated.v, exact.v, MPFR_RNDZ);
  mpfr_sub(gap.v, exact.v, truncated.v, MPFR_RNDN);
  // In ulps of the truncated value (53 bits): the fraction past the last bit.
  mpfr_mul_2si(gap.v, gap.v, 53 - mpfr_get_exp(truncated.v), MPFR_RNDN);
  // A tail of exactly half an ulp gives 0; a tail near 0 or near 1 ulp gives nearly 0.5.
  return std::fabs(mpfr_get_d(gap.v, MPFR_RNDN) - 0.5);
}

}  // namespace quor::check
