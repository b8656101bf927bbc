// Double-double arithmetic: a value hi + lo held in two doubles with
// |lo| <= ulp(hi)/2. Only + - * / on binary64, rounded to nearest; the
// library is compiled with -ffp-contract=off, so no product is fused.
#pragma once

#include <bit>
#include <cstdint>

namespace quor::portable {

struct Dd {
  double hi;
  double lo;
};

/// s + e == a + b exactly (Knuth), for any finite a, b.
inline Dd twoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  const double e = (a - (s - bb)) + (b - bb);
  return {s, e};
}

/// s + e == a + b exactly (Dekker), provided a == 0 or |a| >= |b|.
inline Dd fastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

/// a == hi + lo with hi and lo of at most 26 significant bits (Veltkamp),
/// for |a| < 2^995.
inline Dd split(double a) {
  const double t = 0x1.0000002p+27 * a;
  const double hi = t - (t - a);
  return {hi, a - hi};
}

/// p + e == a * b exactly (Dekker), while a * b neither overflows nor comes
/// within 2^106 of the subnormal range.
inline Dd twoProd(double a, double b) {
  const Dd as = split(a);
  const Dd bs = split(b);
  const double p = a * b;
  const double e = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
  return {p, e};
}

/// a * b with relative error below 2^-102 (the exact product of the heads,
/// plus both cross terms; the product of the tails is below 2^-106 |ab|).
inline Dd mul(Dd a, Dd b) {
  const Dd p = twoProd(a.hi, b.hi);
  return fastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }

inline double fromBits(std::uint64_t u) { return std::bit_cast<double>(u); }

/// x with the low n bits of its significand cleared.
inline double clearLowBits(double x, int n) { return fromBits(bitsOf(x) & ~((std::uint64_t{1} << n) - 1)); }

/// x rounded to the nearest integer, ties to even, for |x| < 2^51: x + 1.5 2^52
/// lies in [2^52, 2^53), whose spacing is 1, and taking 1.5 2^52 off again is
/// exact.
inline double nearestInteger(double x) { return (x + 0x1.8p52) - 0x1.8p52; }

/// |x| by clearing the sign bit: no comparison, so no branch to mispredict.
/// The builtin clears it in the floating-point register (one instruction);
/// a copy of the bits through an integer register costs three.
inline double abs(double x) { return __builtin_fabs(x); }

/// 2^e for -1022 <= e <= 1023, built from its bits.
inline double pow2(int e) { return fromBits(static_cast<std::uint64_t>(e + 1023) << 52); }

/// The rounding test, for a bound `wide` that already holds the widening
/// explained at roundsTo: five operations fewer on a hot path, where it is
/// folded into the constants the bound is formed with.
inline bool roundsWithin(double hi, double lo, double wide, double& out) {
  const double left = hi + (lo - wide);
  const double right = hi + (lo + wide);
  if (left != right) return false;
  out = left;
  return true;
}

/// The rounding test. The exact value v lies within err of hi + lo (|lo| <=
/// ulp(hi)/2). RN is monotonic, so if hi + (lo - err) and hi + (lo + err)
/// round to the same double, that double is RN(v). The computed lo -/+ err
/// may round towards lo by up to 2^-53 |lo -/+ err| <= 2^-105 |hi| + 2^-53 err;
/// widening err by 2^-104 |hi| and 2^-52 err keeps both ends outside the
/// exact interval. Returns false when the interval holds a rounding boundary:
/// then only a more accurate evaluation can decide.
inline bool roundsTo(double hi, double lo, double err, double& out) {
  return roundsWithin(hi, lo, err + (0x1p-104 * abs(hi) + 0x1p-52 * err), out);
}

}  // namespace quor::portable
