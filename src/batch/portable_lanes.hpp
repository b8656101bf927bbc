// The first passes of the portable acos, sin, cos and pow over lanes: the
// fast paths of portable_math/acos.cpp (acosFast), sin_cos.cpp (fastSin) and
// pow.cpp (powFirstPass), the same operations on the same tables, with their
// error bounds and proofs, which are written there. Where a lane's rounding
// test decides, its result is the correctly rounded value, which is what the
// scalar function returns too, however it gets there; every other lane
// (outside the fast range, NaN, or undecided) is finished by the scalar
// function itself. So a lane has the
// scalar bits whatever later changes make of the scalar code, as long as the
// tables keep their meaning.
//
// Only in the portable build. Internal linkage, like lanes.hpp: the scalar
// helpers of double_double.hpp are not called here, their lane forms are.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../portable_math/tables.hpp"
#include "lanes.hpp"
#include "quor/portable_math.hpp"

// GCC sees the table values filled in lane by lane below as possibly
// uninitialised; every lane is written.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace quor::batch {
namespace {

template <int W>
struct DdLanes {
  Vec<W> hi;
  Vec<W> lo;
};

template <int W>
[[gnu::always_inline]] inline DdLanes<W> twoSum(Vec<W> a, Vec<W> b) {
  const Vec<W> s = a + b;
  const Vec<W> bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

template <int W>
[[gnu::always_inline]] inline DdLanes<W> fastTwoSum(Vec<W> a, Vec<W> b) {
  const Vec<W> s = a + b;
  return {s, b - (s - a)};
}

/// Veltkamp's 26-bit head.
template <int W>
[[gnu::always_inline]] inline Vec<W> head26(Vec<W> a) {
  const Vec<W> t = 0x1.0000002p+27 * a;
  return t - (t - a);
}

/// The integer in the low bits of x + 1.5 2^52 (the shifter's result).
template <int W>
[[gnu::always_inline]] inline Mask<W> lowBits(Vec<W> shifted, std::int64_t mask) {
  return (Mask<W>)shifted & mask;
}

/// acosFast for the lanes with |x| < 1; `decided` is set where its rounding
/// test decides, and then the lane holds acos x.
template <int W>
[[gnu::always_inline]] inline Vec<W> acosFirstPass(Vec<W> x_in, Mask<W>& decided) {
  const Mask<W> eligible = abs<W>(x_in) < 1.0;
  const Vec<W> x = select<W>(eligible, x_in, splat<W>(0.0));  // harmless values elsewhere
  const Vec<W> ax = abs<W>(x);
  const Mask<W> big = ax > 0.5;
  const Mask<W> which = (big & 2) | (((Mask<W>)x >> 63) & 1);
  const Vec<W> z = (1.0 - ax) * 0.5;
  const Vec<W> s = sqrt<W>(z);
  const Vec<W> sh = head26<W>(s);
  const Vec<W> ds = (z - sh * sh) / (sh + s);
  const Vec<W> u_hi = select<W>(big, sh, ax);
  const Vec<W> u_lo = select<W>(big, ds, splat<W>(0.0));
  // expand: u = j/128 + h.
  const Vec<W> shifted = u_hi * 128.0 + 0x1.8p52;
  const Mask<W> j = lowBits<W>(shifted, 0x7f);
  const DdLanes<W> h = twoSum<W>(u_hi - (shifted - 0x1.8p52) * 0x1p-7, u_lo);

  static_assert(offsetof(portable::AcosEntry, c1_tail) == offsetof(portable::AcosEntry, c1_head) + sizeof(double) &&
                    sizeof(portable::Dd) == 2 * sizeof(double),
                "the pairs read below are two adjacent doubles");
  // Each lane's entries: c[0..3] and c[4..7] of its asin entry, and
  // (c1_head, c1_tail) and base[which] of its acos entry.
  const double *c_low[W], *c_high[W], *c1[W], *base[W];
#pragma GCC unroll 8
  for (int l = 0; l < W; ++l) {
    c_low[l] = portable::kAsin[j[l]].c;
    c_high[l] = c_low[l] + 4;
    const portable::AcosEntry& e = portable::kAcos[j[l]];
    c1[l] = &e.c1_head;
    base[l] = &e.base[which[l]].hi;
  }
  Vec<W> c[2][4], c1_parts[2], base_parts[2];
  loadColumns4<W>(c_low, c[0]);
  loadColumns4<W>(c_high, c[1]);
  loadColumns2<W>(c1, c1_parts);
  loadColumns2<W>(base, base_parts);
  const Vec<W> c1_head = c1_parts[0], c1_tail = c1_parts[1], base_hi = base_parts[0], base_lo = base_parts[1];
  // The factor of the linear term by `which`: -1, 1, 2, -2.
  const Mask<W> negative = (which & 1) != 0;
  const Vec<W> k = select<W>(big, select<W>(negative, splat<W>(-2.0), splat<W>(2.0)),
                             select<W>(negative, splat<W>(1.0), splat<W>(-1.0)));
  // asinTail<true>.
  const Vec<W> hx = h.hi;
  const Vec<W> x2 = hx * hx;
  const Vec<W> x4 = x2 * x2;
  const Vec<W> low = (c[0][0] + hx * c[0][1]) + x2 * (c[0][2] + hx * c[0][3]);
  const Vec<W> high = (c[1][0] + hx * c[1][1]) + x2 * (c[1][2] + hx * c[1][3]);
  const Vec<W> p = low + x4 * high;
  const Vec<W> tail = x2 * p + 2.0 * c[0][0] * hx * h.lo;

  const Vec<W> hh = head26<W>(h.hi);
  const Vec<W> lin = c1_head * hh;
  const Vec<W> cross = c1_head * (h.hi - hh) + (c1_tail * h.hi + c1_head * h.lo);
  const DdLanes<W> w = fastTwoSum<W>(base_hi, k * lin);
  const DdLanes<W> v = fastTwoSum<W>(w.hi, w.lo + (base_lo + k * (cross + tail)));
  const Vec<W> wide = 0x1p-49 * abs<W>(k * tail) + 0x1p-73 * abs<W>(v.hi);
  // roundsWithin.
  const Vec<W> left = v.hi + (v.lo - wide);
  const Vec<W> right = v.hi + (v.lo + wide);
  decided = eligible & (left == right);
  return left;
}

/// fastSin(|x|, offset) for the lanes with 2^-26 <= |x| < 2^12: sin |x| for
/// offset 0, sin(|x| + pi) = -sin |x| for 128, cos |x| for 64.
template <int W>
[[gnu::always_inline]] inline Vec<W> sinFirstPass(Vec<W> ax_in, Mask<W> offset, Mask<W>& decided) {
  const Mask<W> eligible = (ax_in >= 0x1p-26) & (ax_in < 0x1p12);
  const Vec<W> ax = select<W>(eligible, ax_in, splat<W>(1.0));
  const Vec<W> shifted = ax * portable::kInvPiTimes128 + 0x1.8p52;
  const Vec<W> kd = shifted - 0x1.8p52;
  const Vec<W> y1 = ax - kd * portable::kPiOver128[0];
  const Vec<W> rh = head26<W>(y1);
  const Vec<W> rl = ((y1 - rh) - kd * portable::kPiOver128[1]) - kd * portable::kPiOver128[2];
  const Vec<W> rd = rh + rl;

  const Mask<W> i = ((Mask<W>)shifted + offset) & 255;
  static_assert(sizeof(portable::CirclePoint) == 4 * sizeof(double), "a point of the circle is read as four doubles");
  const double* points[W];
#pragma GCC unroll 8
  for (int l = 0; l < W; ++l) points[l] = &portable::kCircle[i[l]].sin.hi;
  Vec<W> point[4];  // sin.hi, sin.lo, cos_head, cos_tail
  loadColumns4<W>(points, point);
  const Vec<W> sin_hi = point[0], sin_lo = point[1], cos_head = point[2], cos_tail = point[3];
  const Vec<W> a = cos_head * rh;
  const DdLanes<W> s = fastTwoSum<W>(sin_hi, a);
  const Vec<W> cd = cos_head + cos_tail;
  const Vec<W> r2 = rd * rd;
  const Vec<W> cm1 =
      r2 * (-0.5 + r2 * (0x1.5555555555555p-5 + r2 * (-0x1.6c16c16c16c17p-10 + r2 * 0x1.a01a01a01a01ap-16)));
  const Vec<W> sm1 = rd * r2 *
                     (-0x1.5555555555555p-3 +
                      r2 * (0x1.1111111111111p-7 + r2 * (-0x1.a01a01a01a01ap-13 + r2 * 0x1.71de3a556c734p-19)));
  const Vec<W> u1 = sin_hi * cm1;
  const Vec<W> u2 = cd * sm1;
  const Vec<W> lin = cos_tail * rh + cd * rl;
  const Vec<W> tail = s.lo + (sin_lo + (lin + (u1 + u2)));
  const DdLanes<W> v = twoSum<W>(s.hi, tail);
  const Vec<W> wide = 0x1p-49 * (abs<W>(u1) + abs<W>(u2)) + 0x1p-75 * abs<W>(v.hi) + 0x1p-84 * kd;
  const Vec<W> left = v.hi + (v.lo - wide);
  const Vec<W> right = v.hi + (v.lo + wide);
  decided = eligible & (left == right);
  return left;
}

/// x with its low 27 bits cleared, as the scalar pow takes its heads.
template <int W>
[[gnu::always_inline]] inline Vec<W> clearLow27(Vec<W> x) {
  return (Vec<W>)((Mask<W>)x & ~std::int64_t{0x7ffffff});
}

/// x rounded to a multiple of 2^-34 by the shifter, as the scalar onGrid34.
template <int W>
[[gnu::always_inline]] inline Vec<W> onGrid34(Vec<W> x) {
  return (x + 0x1.8p18) - 0x1.8p18;
}

/// powFirstPass (portable_math/pow.cpp, with logFast and expFast of
/// log_exp_fast.hpp) for the lanes where x is positive, normal and finite
/// and y finite: `decided` is set where it decides, and then the lane holds
/// pow(x, y).
template <int W>
[[gnu::always_inline]] inline Vec<W> powFirstPass(Vec<W> x_in, Vec<W> y_in, Mask<W>& decided) {
  constexpr std::int64_t kMinNormal = std::int64_t{1} << 52, kInfBits = std::int64_t{0x7ff} << 52;
  const Mask<W> eligible =
      ((Mask<W>)x_in >= kMinNormal) & ((Mask<W>)x_in < kInfBits) & (abs<W>(y_in) < __builtin_inf());
  const Vec<W> x = select<W>(eligible, x_in, splat<W>(2.0));  // harmless values elsewhere
  const Vec<W> y = select<W>(eligible, y_in, splat<W>(1.0));

  // logFast. The exponent field as the low bits of 2^52's significand gives
  // it as a double exactly, as the scalar code's conversion from int does.
  const Mask<W> bits = (Mask<W>)x;
  const Vec<W> e = (Vec<W>)((bits >> 52) | std::int64_t{0x4330000000000000}) - (0x1p52 + 1023.0);
  const Mask<W> m_bits = (bits & ((std::int64_t{1} << 52) - 1)) | (std::int64_t{1023} << 52);
  const Vec<W> m = (Vec<W>)m_bits;
  const Vec<W> m_hi = (Vec<W>)(m_bits & ~std::int64_t{0x1ff});
  const Mask<W> index = (bits >> 44) & 255;
  Vec<W> entry_r, minus_log_r_hi, minus_log_r_lo;
#pragma GCC unroll 8
  for (int l = 0; l < W; ++l) {
    const portable::LogEntry& entry = portable::kLogFirstPass[index[l]];
    entry_r[l] = entry.r;
    minus_log_r_hi[l] = entry.minus_log_r.hi;
    minus_log_r_lo[l] = entry.minus_log_r.lo;
  }
  const Vec<W> z = (m_hi * entry_r - 1.0) + (m - m_hi) * entry_r;
  const Vec<W> a = e * portable::kLn2.hi + minus_log_r_hi;
  const Vec<W> b = e * portable::kLn2.lo + minus_log_r_lo;
  const Vec<W> z_hi = onGrid34<W>(z);
  const Vec<W> z_lo = z - z_hi;
  const Vec<W> h = 0.5 * z_hi * z_hi;
  const Vec<W> h_lo = (0.5 * z_lo) * (z + z_hi);
  const Vec<W> z2 = z * z;
  const Vec<W> p =
      (0x1.5555555555555p-2 - 0.25 * z) + z2 * ((0x1.999999999999ap-3 - 0x1.5555555555555p-3 * z) +
                                                z2 * ((0x1.2492492492492p-3 - 0.125 * z) + z2 * 0x1.c71c71c71c71cp-4));
  const Vec<W> w = (z2 * z) * p;
  const DdLanes<W> q = fastTwoSum<W>(z, -h);
  const DdLanes<W> s = fastTwoSum<W>(a, q.hi);
  const DdLanes<W> l = {s.hi, s.lo + (q.lo + (b + (w - h_lo)))};

  // y log x.
  const Vec<W> y_hi = clearLow27<W>(y);
  const Vec<W> l_hi = clearLow27<W>(l.hi);
  const Vec<W> l_lo = (l.hi - l_hi) + l.lo;
  const DdLanes<W> t = fastTwoSum<W>(y_hi * l_hi, (y - y_hi) * l_hi + y * l_lo);
  const Mask<W> one = abs<W>(t.hi) < 0x1p-55;
  const Mask<W> in_range = (t.hi > -708.0) & (t.hi < 709.78);

  // expFast; lanes out of range compute garbage that is thrown away.
  const Vec<W> shifted = t.hi * portable::kInvLn2Times128 + 0x1.8p52;
  const Vec<W> kd = shifted - 0x1.8p52;
  const Mask<W> k = (Mask<W>)shifted - (Mask<W>)splat<W>(0x1.8p52);
  const DdLanes<W> r2 = twoSum<W>(t.hi - kd * portable::kLn2Over128.hi, t.lo - kd * portable::kLn2Over128.lo);
  const Vec<W> xr = r2.hi;
  const Vec<W> x2 = xr * xr;
  const Vec<W> poly = (0.5 + 0x1.5555555555555p-3 * xr) +
                      x2 * ((0x1.5555555555555p-5 + 0x1.1111111111111p-7 * xr) + x2 * 0x1.6c16c16c16c17p-10);
  const Vec<W> r = x2 * poly + (r2.lo + r2.lo * xr);
  const Vec<W> x_hi = onGrid34<W>(xr);
  const double* fractions[W];
#pragma GCC unroll 8
  for (int j = 0; j < W; ++j) fractions[j] = &portable::kExp2FractionSplit[k[j] & 127].hi;
  Vec<W> table[2];  // hi, lo
  loadColumns2<W>(fractions, table);
  const DdLanes<W> head = fastTwoSum<W>(table[0], table[0] * x_hi);
  const Vec<W> lo = head.lo + (table[0] * ((xr - x_hi) + r) + (table[1] + table[1] * (xr + r)));

  // roundsWithin, then the scale 2^(k >> 7).
  const Vec<W> wide = 0x1p-66 * (abs<W>(t.hi) + 1.0) * head.hi;
  const Vec<W> left = head.hi + (lo - wide);
  const Vec<W> right = head.hi + (lo + wide);
  const Vec<W> scaled = left * (Vec<W>)((((k >> 7) + 1023) & 0x7ff) << 52);  // pow2(k >> 7)
  decided = eligible & (one | (in_range & (left == right)));
  return select<W>(one, splat<W>(1.0), scaled);
}

/// The first pass's result where it decided, exact(l) for each lane l where
/// it did not, and `skipped` in the lanes the caller throws away.
template <int W, typename Exact>
[[gnu::always_inline]] inline Vec<W> finish(Vec<W> first, Mask<W> decided, Exact exact, Mask<W> skip, double skipped) {
  Vec<W> r = first;
#pragma GCC unroll 8
  for (int l = 0; l < W; ++l) {
    if (skip[l]) {
      r[l] = skipped;
    } else if (!decided[l]) {
      r[l] = exact(l);
    }
  }
  return r;
}

template <int W>
[[gnu::always_inline]] inline Vec<W> acosLanes(Vec<W> x, Mask<W> skip, double skipped) {
  Mask<W> decided;
  const Vec<W> first = acosFirstPass<W>(x, decided);
  return finish<W>(
      first, decided, [&](int l) { return portable::acos(x[l]); }, skip, skipped);
}

template <int W>
[[gnu::always_inline]] inline Vec<W> sinLanes(Vec<W> x, Mask<W> skip, double skipped) {
  Mask<W> decided;
  const Vec<W> first = sinFirstPass<W>(abs<W>(x), ((Mask<W>)x >> 63) & 128, decided);
  return finish<W>(
      first, decided, [&](int l) { return portable::sin(x[l]); }, skip, skipped);
}

template <int W>
[[gnu::always_inline]] inline Vec<W> cosLanes(Vec<W> x, Mask<W> skip, double skipped) {
  Mask<W> decided;
  Mask<W> offset = {};
  offset += 64;
  const Vec<W> first = sinFirstPass<W>(abs<W>(x), offset, decided);
  return finish<W>(
      first, decided, [&](int l) { return portable::cos(x[l]); }, skip, skipped);
}

template <int W>
[[gnu::always_inline]] inline Vec<W> powLanes(Vec<W> x, Vec<W> y, Mask<W> skip, double skipped) {
  Mask<W> decided;
  const Vec<W> first = powFirstPass<W>(x, y, decided);
  return finish<W>(
      first, decided, [&](int l) { return portable::pow(x[l], y[l]); }, skip, skipped);
}

}  // namespace
}  // namespace quor::batch
