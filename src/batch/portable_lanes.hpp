// The first passes of the portable acos, sin and cos over lanes: the fast
// paths of portable_math/acos.cpp (acosFast) and sin_cos.cpp (fastSin), the
// same operations on the same tables, with their error bounds and proofs,
// which are written there. Where a lane's rounding test decides, its result
// is the correctly rounded value, which is what the scalar function returns
// too, however it gets there; every other lane (outside the fast range, NaN,
// or undecided) is finished by the scalar function itself. So a lane has the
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

/// The first pass's result where it decided, f(x) where it did not, and
/// `skipped` in the lanes the caller throws away.
template <int W>
[[gnu::always_inline]] inline Vec<W> finish(Vec<W> first, Mask<W> decided, double (*f)(double), Vec<W> x, Mask<W> skip,
                                            double skipped) {
  Vec<W> r = first;
#pragma GCC unroll 8
  for (int l = 0; l < W; ++l) {
    if (skip[l]) {
      r[l] = skipped;
    } else if (!decided[l]) {
      r[l] = f(x[l]);
    }
  }
  return r;
}

template <int W>
[[gnu::always_inline]] inline Vec<W> acosLanes(Vec<W> x, Mask<W> skip, double skipped) {
  Mask<W> decided;
  const Vec<W> first = acosFirstPass<W>(x, decided);
  return finish<W>(first, decided, portable::acos, x, skip, skipped);
}

template <int W>
[[gnu::always_inline]] inline Vec<W> sinLanes(Vec<W> x, Mask<W> skip, double skipped) {
  Mask<W> decided;
  const Vec<W> first = sinFirstPass<W>(abs<W>(x), ((Mask<W>)x >> 63) & 128, decided);
  return finish<W>(first, decided, portable::sin, x, skip, skipped);
}

template <int W>
[[gnu::always_inline]] inline Vec<W> cosLanes(Vec<W> x, Mask<W> skip, double skipped) {
  Mask<W> decided;
  Mask<W> offset = {};
  offset += 64;
  const Vec<W> first = sinFirstPass<W>(abs<W>(x), offset, decided);
  return finish<W>(first, decided, portable::cos, x, skip, skipped);
}

}  // namespace
}  // namespace quor::batch
