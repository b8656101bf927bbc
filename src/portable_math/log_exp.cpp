#include "log_exp.hpp"

#include "tables.hpp"

namespace quor::portable {
namespace {

// log(1 + z) for a double-double |z| <= 1.51 2^-14:
// z - z^2/2 + z^3/3 - ... - z^8/8, the rest below 2^-98 |z|. z^2/2 is exact
// in its head (twoProd, halved) with the cross term -z.hi z.lo; the cubic
// and higher terms, below 2^-28.5 |z|, round about five times: 2^-79 |z|.
// z.lo in the cubic term, z.lo^2: below 2^-79 |z|. The low sum rounds three
// times by 2^-53 of at most 2^-28 |z|. In all: 2^-77 |log(1 + z)|.
Dd log1pSmall(Dd z) {
  const double x = z.hi;
  const Dd sq = twoProd(x, x);
  const double cubic =
      x * sq.hi *
      (0x1.5555555555555p-2 +
       x * (-0.25 + x * (0x1.999999999999ap-3 + x * (-0x1.5555555555555p-3 + x * (0x1.2492492492492p-3 - x * 0.125)))));
  const Dd s = twoSum(x, -0.5 * sq.hi);
  return fastTwoSum(s.hi, s.lo + (z.lo + (cubic - (0.5 * sq.lo + x * z.lo))));
}

}  // namespace

// x = 2^E m, m in [1, 2). Two exact reductions:
//   m r1 = 1 + z1 with r1 = k/256 from the top 7 bits of m, |z1| <= 2^-7;
//   (1 + z1)(1 + r2) = 1 + z2 with r2 = -j 2^-14, j = round(z1 2^14), |z2| <= 1.51 2^-14;
// log x = E ln2 - log r1 - log(1 + r2) + log(1 + z2).
Dd logDd(double x) {
  int e = 0;
  if (x < 0x1p-1022) {  // subnormal: scale up exactly
    x *= 0x1p54;
    e = -54;
  }
  const std::uint64_t bits = bitsOf(x);
  e += static_cast<int>(bits >> 52) - 1023;
  const double m = fromBits((bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1023} << 52));
  const LogEntry& first = kLogFirst[(bits >> 45) & 127];

  // r1 has at most 8 significant bits. m.hi (45 bits) r1 is exact, and so is
  // its difference with 1 (Sterbenz); m.lo (8 bits) r1 is exact. z1 is a
  // multiple of 2^-60 below 2^-7, hence a double, and the sum is exact.
  const double m_hi = clearLowBits(m, 8);
  const double z1 = (m_hi * first.r - 1.0) + (m - m_hi) * first.r;

  // r2 = -j 2^-14 (8 bits). z1 + r2 is exact (Sterbenz, or j = 0);
  // z1 r2 splits into two exact products the same way.
  const int j = static_cast<int>(nearestInteger(z1 * 0x1p14));
  const double r2 = -j * 0x1p-14;
  const double z1_hi = clearLowBits(z1, 8);
  const Dd near = twoSum(z1 + r2, z1_hi * r2);
  // The last product (below 2^-58) joins the low part: one rounding, below
  // 2^-111 absolute, which counts only where |log x| >= 2^-15.
  const Dd z2 = twoSum(near.hi, near.lo + (z1 - z1_hi) * r2);
  const Dd tail = log1pSmall(z2);

  // E ln2.hi is exact; E ln2.lo rounds by 2^-97 |E| absolute and the ln 2
  // split leaves 2^-102 |E|: both below 2^-95 |log x| where E != 0. The
  // tables err by 2^-106 of their entries. For x just below 1 (E = -1,
  // r1 = 1/2) the entry is the very split of ln 2, so the heads and tails
  // cancel exactly. Three exact head sums and a low sum of seven terms, each
  // below 2^-52 |head|: 2^-101 |log x|. Where the reduction is not the
  // identity (E, r1, r2 not all trivial), |log x| >= 2^-15 and the absolute
  // errors above stay below 2^-84 |log x|; with log1p's 2^-77 the total is
  // below 2^-75 |log x|.
  const Dd minus_log_r2 = kLogSecond[j + 128];
  const Dd s1 = twoSum(e * kLn2.hi, first.minus_log_r.hi);
  const Dd s2 = twoSum(s1.hi, minus_log_r2.hi);
  const Dd s3 = twoSum(s2.hi, tail.hi);
  const double low = ((s1.lo + s2.lo) + s3.lo) + (((e * kLn2.lo + first.minus_log_r.lo) + minus_log_r2.lo) + tail.lo);
  return fastTwoSum(s3.hi, low);
}

// t = k ln2/128 + s, |s| <= 2^-8.5: exp t = 2^(k >> 7) 2^((k & 127)/128) exp s.
Scaled expDd(Dd t) {
  // |t 128/ln2| < 2^17.
  const double kd = nearestInteger(t.hi * kInvLn2Times128);
  const int k = static_cast<int>(kd);
  // k ln2.hi is exact (18 + 35 bits), and so is t.hi minus it: the result is
  // a multiple of min(ulp(t.hi), 2^-60) below 2^-8. k ln2.lo rounds by 2^-79,
  // the split of ln2/128 leaves 2^-98 k <= 2^-81, t.lo enters by one rounding
  // below 2^-96: s errs by at most 2^-78 absolute.
  const double s_hi = t.hi - kd * kLn2Over128.hi;
  const Dd s0 = twoSum(s_hi, -kd * kLn2Over128.lo);
  // t.lo (up to 2^-44) joins s before the series, so that what is left
  // below s.hi is under 2^-53 |s|.
  const Dd s = twoSum(s0.hi, s0.lo + t.lo);
  const double sl = s.lo;
  const double x = s.hi;
  // exp s = 1 + s + s^2/2 + s^3/6 + ... + s^7/5040, the rest below 2^-83.
  // s.hi^2/2 exact by twoProd; the cubic and higher terms (below 2^-27)
  // round five times: 2^-79; s.lo enters as s.lo (1 + s.hi), the rest of
  // its share (s.lo s.hi^2/2, below 2^-61.5 2^-18) and its square are below
  // 2^-79. The low sum rounds four times by 2^-53 of at most 2^-26.
  // With the 2^-78 of s and the table (2^-106) and product (2^-102): the
  // relative error of m is at most 2^-76.
  const Dd sq = twoProd(x, x);
  const double cubic = x * sq.hi *
                       (0x1.5555555555555p-3 +
                        x * (0x1.5555555555555p-5 +
                             x * (0x1.1111111111111p-7 + x * (0x1.6c16c16c16c17p-10 + x * 0x1.a01a01a01a01ap-13))));
  const Dd one = fastTwoSum(1.0, x);
  const Dd two = twoSum(one.hi, 0.5 * sq.hi);
  const double low = (one.lo + two.lo) + ((sl + x * sl) + (0.5 * sq.lo + cubic));
  const Dd e = fastTwoSum(two.hi, low);
  return {mul(kExp2Fraction[k & 127], e), k >> 7};
}

}  // namespace quor::portable
