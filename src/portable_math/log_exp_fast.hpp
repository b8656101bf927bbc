// The halves of pow's first pass: log and exp with relative errors near
// 2^-67, a few times cheaper than the double-double halves of log_exp.hpp.
// Exact are only the reductions, a 26-bit head of each product that matters
// and the Fast2Sums; every other rounding is bounded. u = 2^-53 below; RN(a) errs by at most u |a|.
#pragma once

#include <cstdint>

#include "double_double.hpp"
#include "log_exp.hpp"
#include "tables.hpp"

namespace quor::portable {

/// x rounded to a multiple of 2^-34, for |x| <= 2^-8: x + 1.5 2^18 lies in
/// [2^18, 2^19), whose spacing is 2^-34, and taking 1.5 2^18 off again is
/// exact (Sterbenz). The result has at most 26 significant bits.
inline double onGrid34(double x) { return (x + 0x1.8p18) - 0x1.8p18; }

/// log x for a normal x > 0 as an unnormalised pair: |hi + lo - log x| <=
/// 2^-67 |log x| and |lo| <= 2^-17 |log x|.
inline Dd logFast(double x) {
  // x = 2^E m, m in [1, 2); r = k/512 from the top 8 bits of m, z = m r - 1
  // with |z| <= 2^-8 (checked by the table's generator). r has 9 bits: m with
  // its low 9 bits cleared times r is exact, and so is its difference with 1
  // (Sterbenz); the low 9 bits times r are exact. Both are multiples of 2^-61
  // and so is their sum, below 2^-8 in magnitude: z is exact.
  const std::uint64_t bits = bitsOf(x);
  const double e = static_cast<int>(bits >> 52) - 1023;
  const std::uint64_t m_bits = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1023} << 52);
  const double m = fromBits(m_bits);
  const double m_hi = fromBits(m_bits & ~std::uint64_t{0x1ff});
  const LogEntry& entry = kLogFirstPass[(bits >> 44) & 255];
  const double z = (m_hi * entry.r - 1.0) + (m - m_hi) * entry.r;

  // log x = A + B + log1p(z), A = E ln2.hi + head (exact: both are multiples
  // of 2^-42 and |A| < 2^10), B = E ln2.lo + tail, two roundings by u of
  // at most 2^-33.9: 2^-86 absolute; the splits of ln 2 and of -log r leave
  // 2^-92 and 2^-96. Unless A = B = 0 (x in [1, 1 + 2^-8) or [1 - 2^-9, 1),
  // where the reduction is the identity or cancels exactly), |log x| >= 2^-9:
  // 2^-77 |log x|. Throughout, |z| <= 1.01 |log x| (checked by the generator).
  const double a = e * kLn2.hi + entry.minus_log_r.hi;
  const double b = e * kLn2.lo + entry.minus_log_r.lo;

  // log1p(z) = z - z^2/2 + z^3 P(z) + R, P the series 1/3 - z/4 + ... + z^6/9
  // with coefficients RN'd, |R| <= |z|^10/10 (1 + 2^-7) < 2^-75 |z|; the
  // coefficients' rounding costs |z|^3 u/3 (1 + 2^-7) < 2^-70.5 |z|.
  // z^2/2 = h + h_lo exactly: z_hi (26 bits) squared is exact, halving too,
  // and z^2 - z_hi^2 = z_lo (z + z_hi), |z_lo| <= 2^-35, rounds twice by u
  // of at most 2^-35 |z|: 2^-87 |z|.
  const double z_hi = onGrid34(z);
  const double z_lo = z - z_hi;
  const double h = 0.5 * z_hi * z_hi;
  const double h_lo = (0.5 * z_lo) * (z + z_hi);
  // P in powers of z^2: |P| <= 0.3348; c0 + c1 z (c1 z exact) and the last
  // sum round by u 0.3348 each, the terms after them (below 2^-18) by 4u of
  // that: P errs by 0.67u. z^3 as (z z) z errs by 2.01u, the product w by u:
  // w errs by |z|^3 (0.67 + 2.01 0.3348 + 0.3348) u < 2^-68.25 |z|. With the
  // series' 2^-75 |z| and the coefficients' 2^-70.5 |z|: 2^-67.96 |z|.
  const double z2 = z * z;
  const double p =
      (0x1.5555555555555p-2 - 0.25 * z) + z2 * ((0x1.999999999999ap-3 - 0x1.5555555555555p-3 * z) +
                                                z2 * ((0x1.2492492492492p-3 - 0.125 * z) + z2 * 0x1.c71c71c71c71cp-4));
  const double w = (z2 * z) * p;

  // Two Fast2Sums, exact: |z| >= |h|, and |A| >= (1 + 2^-9) |z| >= |z - h|
  // or A = 0 (checked by the generator for E = 0 and -1; |A| >= 0.69 for any
  // other E). The low sum's four roundings, each by u of at most 2^-17.57 |z|
  // + |B| + 2u |hi| <= 2^-17.5 |log x|, cost 2^-68.5 |log x|. In all, with
  // log1p's 2^-67.96 |z| and A + B's 2^-77: 2^-67.2 |log x| <= 2^-67 |log x|.
  // |lo| <= |w| + |B| + 2u |hi| + |h_lo| <= 2^-17 |log x|.
  const Dd q = fastTwoSum(z, -h);
  const Dd s = fastTwoSum(a, q.hi);
  return {s.hi, s.lo + (q.lo + (b + (w - h_lo)))};
}

/// e^t = 2^scale (m.hi + m.lo) for t = t.hi + t.lo, |t.lo| <= u |t.hi|,
/// -708 < t.hi < 709.78: the unnormalised pair m, with m in [0.997, 2.01] and
/// |m.lo| <= 2^-16.9, errs by at most 2^-67.1 m plus 2^-77.8 of absolute
/// error in t.
inline Scaled expFast(Dd t) {
  // t = k ln2/128 + s as in expDd: k by the 1.5 2^52 shifter from RN(t.hi
  // 128/ln 2) (|k| < 2^17.1); k ln2.hi is exact and so is t.hi minus it
  // (a multiple of 2^-61 below 2^-8, or t.hi itself when k = 0). |s| <=
  // (1/2 + 2^-36) ln2/128 + 2^-26 < 2^-8.51. k ln2.lo rounds by u 2^-26.1, t.lo
  // - k ln2.lo by u 2^-25.9, the split of ln 2/128 leaves 2^-98 |k|: s errs by
  // at most 2^-77.8 absolute. TwoSum makes it x + dx exactly, |dx| <= 2^-61.5.
  const double kd = nearestInteger(t.hi * kInvLn2Times128);
  const int k = static_cast<int>(kd);
  const Dd s = twoSum(t.hi - kd * kLn2Over128.hi, t.lo - kd * kLn2Over128.lo);
  const double x = s.hi;

  // e^(x + dx) = 1 + x + x^2 Q(x) + dx (1 + x) + R: Q the series 1/2 + x/6 +
  // ... + x^4/720, |R| <= |x|^7/5040 (1 + 2^-8) + |dx| x^2 < 2^-71.8. Q by
  // Estrin errs by 1.01u (0.5 + c3 x and the last sum, each by u/2), x^2 by
  // u |x^2|, their product by u: x^2 Q errs by 2^-69 (x^2 <= 2^-17.02); the
  // sum r (below 2^-18) by 2^-71. In all, 1 + x + r errs by 2^-68.5.
  const double x2 = x * x;
  const double q = (0.5 + 0x1.5555555555555p-3 * x) +
                   x2 * ((0x1.5555555555555p-5 + 0x1.1111111111111p-7 * x) + x2 * 0x1.6c16c16c16c17p-10);
  const double r = x2 * q + (s.lo + s.lo * x);

  // T (1 + x + r), T = 2^(k/128 mod 1) = T1 + T2, T1 of 26 bits: T1 x_hi is
  // exact (x_hi of 26 bits) and T1 plus it is a Fast2Sum. What is left,
  // T1 (x_lo + r) + T2 (1 + x + r), is below 2^-16.9: x_lo + r and T1 times
  // it round by 2^-70 each (T1 < 2); T2's terms (below 2^-25.9) by 2^-79; the
  // two last sums, below 2^-16.98, by 2^-69.98 each: 2^-67.9 in all, and m >=
  // 0.997. With T's split (2^-79) and T times 1 + x + r's error: 2^-67.1 m.
  const double x_hi = onGrid34(x);
  const Dd& table = kExp2FractionSplit[k & 127];
  const Dd head = fastTwoSum(table.hi, table.hi * x_hi);
  const double lo = head.lo + (table.hi * ((x - x_hi) + r) + (table.lo + table.lo * (x + r)));
  return {{head.hi, lo}, k >> 7};
}

}  // namespace quor::portable
