// The batch operations written once over lanes of width W (lanes.hpp); each
// target's unit instantiates them for its width, and for width 1 to finish
// the elements left over. Each lane computes what the scalar operation
// computes, in the same order and grouping (geodesic.cpp, distance.hpp,
// geodesic_state.hpp, geodesic_rk4.hpp, pgl4.hpp): the comments name the
// scalar step each line mirrors.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernel_table.hpp"
#include "lane_math.hpp"
#include "lanes.hpp"

namespace quor::batch {
namespace {

template <int W>
struct Vec4 {
  Vec<W> c[4];  // x, y, z, w
};

/// W records of four doubles, `stride` doubles apart, from base.
template <int W>
[[gnu::always_inline]] inline Vec4<W> load4(const double* base, std::size_t stride = 4) {
  const double* rows[W];
#pragma GCC unroll 8
  for (int j = 0; j < W; ++j) rows[j] = base + j * stride;
  Vec4<W> r;
  loadColumns4<W>(rows, r.c);
  return r;
}

template <int W>
[[gnu::always_inline]] inline void store4(double* base, const Vec4<W>& v) {
  double* rows[W];
#pragma GCC unroll 8
  for (int j = 0; j < W; ++j) rows[j] = base + 4 * j;
  storeColumns4<W>(v.c, rows);
}

/// HomVec4::dot: ((a.x·b.x + a.y·b.y) + a.z·b.z) + a.w·b.w.
template <int W>
[[gnu::always_inline]] inline Vec<W> dot(const Vec4<W>& a, const Vec4<W>& b) {
  return ((a.c[0] * b.c[0] + a.c[1] * b.c[1]) + a.c[2] * b.c[2]) + a.c[3] * b.c[3];
}

/// fsDistance up to its arccosine: the cosine it takes the arccosine of, with
/// the lanes where a vector has norm below 1e-15 flagged in `degenerate`
/// (their distance is 0).
template <int W>
[[gnu::always_inline]] inline Vec<W> fsCosineLanes(const Vec4<W>& a, const Vec4<W>& b, Mask<W>& degenerate) {
  const Vec<W> n1 = sqrt<W>(dot(a, a));
  const Vec<W> n2 = sqrt<W>(dot(b, b));
  degenerate = (n1 < 1e-15) | (n2 < 1e-15);
  const Vec<W> d = abs<W>(dot(a, b)) / (n1 * n2);
  const Vec<W> one = splat<W>(1.0);
  // std::min(d, 1.0) is d unless 1.0 < d; a NaN ratio becomes 1.
  return select<W>(d != d, one, select<W>(one < d, one, d));
}

template <int W>
[[gnu::always_inline]] inline Vec<W> fsDistanceLanes(const Vec4<W>& a, const Vec4<W>& b) {
  Mask<W> degenerate;
  const Vec<W> cos_theta = fsCosineLanes(a, b, degenerate);
  return acosLanes<W>(cos_theta, degenerate, 0.0);
}

/// logMapAtDistance: the tangent (d / sin d)·(q − cos d·p) at the distance d
/// of p and q, not yet zeroed; `flat` flags the lanes whose tangent is zero
/// (near, or |sin d| < 1e-15), where the sine and cosine are not computed.
template <int W>
struct LogLanes {
  Vec4<W> tangent;
  Vec<W> sin_d;
  Mask<W> flat;
};

template <int W>
[[gnu::always_inline]] inline LogLanes<W> logAtDistanceLanes(const Vec4<W>& p, const Vec4<W>& q, const Vec<W>& d,
                                                             const Mask<W>& near) {
  LogLanes<W> r;
  r.sin_d = sinLanes<W>(d, near, 1.0);
  r.flat = near | (abs<W>(r.sin_d) < 1e-15);
  const Vec<W> cos_d = cosLanes<W>(d, r.flat, 0.0);
  const Vec<W> scale = d / r.sin_d;
#pragma GCC unroll 8
  for (int c = 0; c < 4; ++c) r.tangent.c[c] = scale * (q.c[c] - cos_d * p.c[c]);
  return r;
}

/// logMap of p and q at their distance d: zero where d < 1e-15 or
/// |sin d| < 1e-15.
template <int W>
[[gnu::always_inline]] inline Vec4<W> logMapLanes(const Vec4<W>& p, const Vec4<W>& q, const Vec<W>& d) {
  LogLanes<W> log = logAtDistanceLanes<W>(p, q, d, d < 1e-15);
  const Vec<W> none = splat<W>(0.0);
#pragma GCC unroll 8
  for (int c = 0; c < 4; ++c) log.tangent.c[c] = select<W>(log.flat, none, log.tangent.c[c]);
  return log.tangent;
}

/// geodesicScaled(p, v, 1.0): p itself where |v| < 1e-15.
template <int W>
[[gnu::always_inline]] inline Vec4<W> expMapLanes(const Vec4<W>& p, const Vec4<W>& v) {
  const Vec<W> speed = sqrt<W>(dot(v, v));
  const Mask<W> still = speed < 1e-15;
  const Vec<W> theta = speed * 1.0;
  const Vec<W> ct = cosLanes<W>(theta, still, 0.0);
  const Vec<W> sn = sinLanes<W>(theta, still, 0.0);
  const Vec<W> inv_speed = 1.0 / speed;
  Vec4<W> r;
#pragma GCC unroll 8
  for (int c = 0; c < 4; ++c) r.c[c] = select<W>(still, p.c[c], ct * p.c[c] + (sn * v.c[c]) * inv_speed);
  return r;
}

template <int W>
[[gnu::always_inline]] inline Vec4<W> parallelTransportLanes(const Vec4<W>& p, const Vec4<W>& v, const Vec4<W>& w,
                                                             Vec<W> t) {
  const Mask<W> none = {};  // every lane needs both
  const Vec<W> ct = cosLanes<W>(t, none, 0.0);
  const Vec<W> st = sinLanes<W>(t, none, 0.0);
  const Vec<W> wp = dot(w, p);
  const Vec<W> wv = dot(w, v);
  const Vec<W> along_p = wp * ct - wv * st;
  const Vec<W> along_v = wp * st + wv * ct;
  Vec4<W> r;
#pragma GCC unroll 8
  for (int c = 0; c < 4; ++c) {
    const Vec<W> parallel = along_p * p.c[c] + along_v * v.c[c];
    const Vec<W> perp = (w.c[c] - wp * p.c[c]) - wv * v.c[c];
    r.c[c] = parallel + perp;
  }
  return r;
}

/// PGL4::apply: each row sum from 0.0, columns in order.
template <int W>
[[gnu::always_inline]] inline Vec4<W> applyLanes(const double* m, const Vec4<W>& x) {
  Vec4<W> r;
#pragma GCC unroll 8
  for (int row = 0; row < 4; ++row) {
    Vec<W> acc = splat<W>(0.0);
#pragma GCC unroll 8
    for (int col = 0; col < 4; ++col) acc = acc + splat<W>(m[col * 4 + row]) * x.c[col];
    r.c[row] = acc;
  }
  return r;
}

// Element-wise loops: W elements at a time, then the rest one by one.

/// Distances and logarithms go in blocks of this many elements, in two
/// passes: every cosine of the block first, then every arccosine. The
/// cosines' square roots and division, long chains, then overlap one another
/// instead of each group waiting for its own before its arccosine.
constexpr std::size_t kBlock = 64;

/// fsDistance of the m pairs at a and b into out: m a multiple of W, at most
/// kBlock.
template <int W>
[[gnu::always_inline]] inline void fsDistanceBlock(const double* a, const double* b, double* out, std::size_t m) {
  Mask<W> degenerate[kBlock / W];
  for (std::size_t g = 0; g < m / W; ++g) {
    const Vec<W> cos_theta = fsCosineLanes(load4<W>(a + 4 * W * g), load4<W>(b + 4 * W * g), degenerate[g]);
    std::memcpy(out + W * g, &cos_theta, sizeof cos_theta);
  }
  // The next block's pairs, on their way from memory while the arccosines
  // compute. Past the last block the addresses lie beyond the arrays: they
  // are formed as integers (no pointer past an array's end) and a prefetch
  // of them does nothing.
  const auto prefetch = [&](std::size_t g) __attribute__((always_inline)) {
    for (std::size_t k = 0; k < 4 * W; k += 8) {
      const std::size_t offset = sizeof(double) * (4 * (kBlock + W * g) + k);
      __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(a) + offset));
      __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(b) + offset));
    }
  };
  const auto arccosine = [&](std::size_t g) __attribute__((always_inline)) {
    Vec<W> cos_theta;
    std::memcpy(&cos_theta, out + W * g, sizeof cos_theta);
    return acosLanes<W>(cos_theta, degenerate[g], 0.0);
  };
  // With two lanes or one, two groups a step: two independent chains for the
  // CPU to overlap (in four lanes the registers would not hold both).
  constexpr std::size_t chains = W < 4 ? 2 : 1;
  std::size_t g = 0;
  for (; g + chains <= m / W; g += chains) {
#pragma GCC unroll 2
    for (std::size_t c = 0; c < chains; ++c) {
      prefetch(g + c);
      const Vec<W> d = arccosine(g + c);
      std::memcpy(out + W * (g + c), &d, sizeof d);
    }
  }
  for (; g < m / W; ++g) {
    prefetch(g);
    const Vec<W> d = arccosine(g);
    std::memcpy(out + W * g, &d, sizeof d);
  }
}

template <int W>
void fsDistanceKernel(const double* a, const double* b, double* out, std::size_t n) {
  const std::size_t whole = n / W * W;
  for (std::size_t i = 0; i < whole; i += kBlock)
    fsDistanceBlock<W>(a + 4 * i, b + 4 * i, out + i, std::min(kBlock, whole - i));
  if (whole < n) fsDistanceBlock<1>(a + 4 * whole, b + 4 * whole, out + whole, n - whole);
}

template <int W>
[[gnu::always_inline]] inline void logMapBlock(const double* p, const double* q, double* out, std::size_t m) {
  double d[kBlock];
  fsDistanceBlock<W>(p, q, d, m);
  for (std::size_t g = 0; g < m / W; ++g) {
    Vec<W> dg;
    std::memcpy(&dg, d + W * g, sizeof dg);
    store4<W>(out + 4 * W * g, logMapLanes(load4<W>(p + 4 * W * g), load4<W>(q + 4 * W * g), dg));
  }
}

template <int W>
void logMapKernel(const double* p, const double* q, double* out, std::size_t n) {
  const std::size_t whole = n / W * W;
  for (std::size_t i = 0; i < whole; i += kBlock)
    logMapBlock<W>(p + 4 * i, q + 4 * i, out + 4 * i, std::min(kBlock, whole - i));
  if (whole < n) logMapBlock<1>(p + 4 * whole, q + 4 * whole, out + 4 * whole, n - whole);
}

template <int W>
void expMapKernel(const double* p, const double* v, double* out, std::size_t n) {
  std::size_t i = 0;
  for (; i + W <= n; i += W) store4<W>(out + 4 * i, expMapLanes(load4<W>(p + 4 * i), load4<W>(v + 4 * i)));
  for (; i < n; ++i) store4<1>(out + 4 * i, expMapLanes(load4<1>(p + 4 * i), load4<1>(v + 4 * i)));
}

template <int W>
void parallelTransportKernel(const double* p, const double* v, const double* w, const double* t, double* out,
                             std::size_t n) {
  std::size_t i = 0;
  for (; i + W <= n; i += W) {
    store4<W>(out + 4 * i, parallelTransportLanes(load4<W>(p + 4 * i), load4<W>(v + 4 * i), load4<W>(w + 4 * i),
                                                  gather<W>(t + i, 1, 0)));
  }
  for (; i < n; ++i) {
    store4<1>(out + 4 * i, parallelTransportLanes(load4<1>(p + 4 * i), load4<1>(v + 4 * i), load4<1>(w + 4 * i),
                                                  gather<1>(t + i, 1, 0)));
  }
}

template <int W>
void applyKernel(const double* m, const double* in, double* out, std::size_t n) {
  std::size_t i = 0;
  for (; i + W <= n; i += W) store4<W>(out + 4 * i, applyLanes(m, load4<W>(in + 4 * i)));
  for (; i < n; ++i) store4<1>(out + 4 * i, applyLanes(m, load4<1>(in + 4 * i)));
}

/// PGL4's minor (pgl4.hpp) of the matrices whose columns m[c][r] hold.
template <int W>
[[gnu::always_inline]] inline Vec<W> minorLanes(const Vec<W> (&m)[4][4], std::size_t r, std::size_t c) {
  const std::size_t i0 = r == 0 ? 1 : 0, i1 = r <= 1 ? 2 : 1, i2 = r <= 2 ? 3 : 2;
  const std::size_t j0 = c == 0 ? 1 : 0, j1 = c <= 1 ? 2 : 1, j2 = c <= 2 ? 3 : 2;
  const auto s = [&m](std::size_t i, std::size_t j) { return m[j][i]; };
  return (s(i0, j0) * (s(i1, j1) * s(i2, j2) - s(i1, j2) * s(i2, j1)) -
          s(i0, j1) * (s(i1, j0) * s(i2, j2) - s(i1, j2) * s(i2, j0))) +
         s(i0, j2) * (s(i1, j0) * s(i2, j1) - s(i1, j1) * s(i2, j0));
}

/// PGL4::normalizeDet, in place: det() by its expansion, then each element
/// scaled by |det|^(-1/4) unless |det| < 1e-15.
template <int W>
[[gnu::always_inline]] inline void normalizeDetLanes(Vec<W> (&m)[4][4]) {
  const Vec<W> d =
      ((m[0][0] * minorLanes<W>(m, 0, 0) - m[1][0] * minorLanes<W>(m, 0, 1)) + m[2][0] * minorLanes<W>(m, 0, 2)) -
      m[3][0] * minorLanes<W>(m, 0, 3);
  const Mask<W> keep = abs<W>(d) < 1e-15;
  const Vec<W> scale = powLanes<W>(abs<W>(d), splat<W>(-0.25), keep, 1.0);
#pragma GCC unroll 4
  for (int c = 0; c < 4; ++c) {
#pragma GCC unroll 4
    for (int r = 0; r < 4; ++r) m[c][r] = select<W>(keep, m[c][r], scale * m[c][r]);
  }
}

/// W matrices of 16 doubles from in, normalised, to out (which may be in).
template <int W>
[[gnu::always_inline]] inline void normalizeDetGroup(const double* in, double* out) {
  Vec<W> m[4][4];  // [column][row], each lane a matrix
#pragma GCC unroll 4
  for (int c = 0; c < 4; ++c) {
    const double* rows[W];
#pragma GCC unroll 8
    for (int j = 0; j < W; ++j) rows[j] = in + 16 * j + 4 * c;
    loadColumns4<W>(rows, m[c]);
  }
  normalizeDetLanes<W>(m);
#pragma GCC unroll 4
  for (int c = 0; c < 4; ++c) {
    double* rows[W];
#pragma GCC unroll 8
    for (int j = 0; j < W; ++j) rows[j] = out + 16 * j + 4 * c;
    storeColumns4<W>(m[c], rows);
  }
}

template <int W>
void normalizeDetKernel(const double* in, double* out, std::size_t n) {
  std::size_t i = 0;
  for (; i + W <= n; i += W) normalizeDetGroup<W>(in + 16 * i, out + 16 * i);
  for (; i < n; ++i) normalizeDetGroup<1>(in + 16 * i, out + 16 * i);
}

// The world's gravity: W bodies against each attractor in turn, as
// QuorWorld::move and quorGravity (body_motion.hpp) compute it for one.

template <int W>
[[gnu::always_inline]] inline void gravityLanes(const double* positions, std::size_t stride, std::uint32_t first_id,
                                                const Attractor* attractors, std::size_t n_attractors, double G,
                                                double* forces) {
  const Vec4<W> p = load4<W>(positions, stride);
  Mask<W> id;
#pragma GCC unroll 8
  for (int l = 0; l < W; ++l) id[l] = first_id + l;
  const Vec<W> none = splat<W>(0.0);
  Vec4<W> force = {{none, none, none, none}};
  for (std::size_t k = 0; k < n_attractors; ++k) {
    const Attractor& a = attractors[k];
    Vec4<W> q;
#pragma GCC unroll 8
    for (int c = 0; c < 4; ++c) q.c[c] = splat<W>(a.position[c]);
    const Vec<W> d = fsDistanceLanes(p, q);
    // Coincident and antipodal attractors pull with zero force.
    const LogLanes<W> log = logAtDistanceLanes<W>(p, q, d, d < 1e-10);
    const Vec4<W>& tangent = log.tangent;
    const Vec<W> t_norm = sqrt<W>(dot(tangent, tangent));
    const Mask<W> zero = log.flat | (t_norm < 1e-15);
    const Vec<W> denom = log.sin_d * log.sin_d + 1e-10;
    const Vec<W> magnitude = (G * a.mass) / denom;
    // A body does not pull itself: its sum skips it, as move() does.
    const Mask<W> self = id == static_cast<std::int64_t>(a.id);
#pragma GCC unroll 8
    for (int c = 0; c < 4; ++c) {
      const Vec<W> pull = select<W>(zero, none, (magnitude * tangent.c[c]) / t_norm);
      force.c[c] = select<W>(self, force.c[c], force.c[c] + pull);
    }
  }
  store4<W>(forces, force);
}

template <int W>
void gravityKernel(const double* positions, std::size_t stride, std::uint32_t first_id, std::size_t n,
                   const Attractor* attractors, std::size_t n_attractors, double G, double* forces) {
  std::size_t i = 0;
  for (; i + W <= n; i += W) {
    gravityLanes<W>(positions + i * stride, stride, first_id + static_cast<std::uint32_t>(i), attractors, n_attractors,
                    G, forces + 4 * i);
  }
  for (; i < n; ++i) {
    gravityLanes<1>(positions + i * stride, stride, first_id + static_cast<std::uint32_t>(i), attractors, n_attractors,
                    G, forces + 4 * i);
  }
}

// The free geodesic in RK4 steps, G groups of W states side by side: one
// trajectory is a chain of dependent steps, so independent groups in the
// same loop give the CPU work to overlap.

template <int W>
struct State {
  Vec<W> q[4];
  Vec<W> v[4];
};

/// freeGeodesicRhs: q' = v, v' = (−|v|²)·q, the squares summed in order.
template <int W>
[[gnu::always_inline]] inline State<W> freeRhs(const State<W>& s) {
  const Vec<W> k = -(((s.v[0] * s.v[0] + s.v[1] * s.v[1]) + s.v[2] * s.v[2]) + s.v[3] * s.v[3]);
  State<W> r;
#pragma GCC unroll 8
  for (int c = 0; c < 4; ++c) {
    r.q[c] = s.v[c];
    r.v[c] = k * s.q[c];
  }
  return r;
}

/// addState(y, scaleState(k, a)).
template <int W>
[[gnu::always_inline]] inline State<W> advance(const State<W>& y, Vec<W> a, const State<W>& k) {
  State<W> r;
#pragma GCC unroll 8
  for (int c = 0; c < 4; ++c) {
    r.q[c] = y.q[c] + a * k.q[c];
    r.v[c] = y.v[c] + a * k.v[c];
  }
  return r;
}

/// detail::rk4StepSized with freeGeodesicRhs.
template <int W>
[[gnu::always_inline]] inline State<W> rk4Step(const State<W>& y, Vec<W> h, Vec<W> half_h, Vec<W> sixth_h) {
  const Vec<W> two = splat<W>(2.0);
  const State<W> k1 = freeRhs(y);
  const State<W> k2 = freeRhs(advance(y, half_h, k1));
  // (k1 + 2·k2) now, so that k1 and k2 need no register after this.
  State<W> front;
#pragma GCC unroll 8
  for (int c = 0; c < 4; ++c) {
    front.q[c] = k1.q[c] + two * k2.q[c];
    front.v[c] = k1.v[c] + two * k2.v[c];
  }
  const State<W> k3 = freeRhs(advance(y, half_h, k2));
  const State<W> k4 = freeRhs(advance(y, h, k3));
  State<W> r;
#pragma GCC unroll 8
  for (int c = 0; c < 4; ++c) {
    r.q[c] = y.q[c] + sixth_h * (front.q[c] + (two * k3.q[c] + k4.q[c]));
    r.v[c] = y.v[c] + sixth_h * (front.v[c] + (two * k3.v[c] + k4.v[c]));
  }
  return r;
}

template <int W>
[[gnu::always_inline]] inline State<W> loadState(const double* s) {
  State<W> r;
#pragma GCC unroll 8
  for (std::size_t c = 0; c < 4; ++c) {
    r.q[c] = gather<W>(s, 8, c);
    r.v[c] = gather<W>(s, 8, 4 + c);
  }
  return r;
}

template <int W>
[[gnu::always_inline]] inline void storeState(double* s, const State<W>& y) {
#pragma GCC unroll 8
  for (std::size_t c = 0; c < 4; ++c) {
    scatter<W>(s, 8, c, y.q[c]);
    scatter<W>(s, 8, 4 + c, y.v[c]);
  }
}

/// G groups of W states starting at s, n_steps steps each.
template <int W, int G>
[[gnu::always_inline]] inline void rk4Groups(double* s, double h, std::uint32_t n_steps) {
  const Vec<W> hv = splat<W>(h);
  const Vec<W> half_h = splat<W>(0.5 * h);
  const Vec<W> sixth_h = splat<W>(h / 6.0);
  State<W> y[G];
#pragma GCC unroll 8
  for (int g = 0; g < G; ++g) y[g] = loadState<W>(s + 8 * W * g);
  for (std::uint32_t k = 0; k < n_steps; ++k) {
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) y[g] = rk4Step(y[g], hv, half_h, sixth_h);
  }
#pragma GCC unroll 8
  for (int g = 0; g < G; ++g) storeState<W>(s + 8 * W * g, y[g]);
}

template <int W, int G>
void rk4FreeKernel(double* states, std::size_t n, double h, std::uint32_t n_steps) {
  std::size_t i = 0;
  for (; i + G * W <= n; i += G * W) rk4Groups<W, G>(states + 8 * i, h, n_steps);
  for (; i + W <= n; i += W) rk4Groups<W, 1>(states + 8 * i, h, n_steps);
  for (; i < n; ++i) rk4Groups<1, 1>(states + 8 * i, h, n_steps);
}

/// The table of one target: W lanes, G groups of them in the integration.
template <int W, int G>
constexpr KernelTable kernelsOfWidth() {
  return {rk4FreeKernel<W, G>,        fsDistanceKernel<W>, logMapKernel<W>,       expMapKernel<W>,
          parallelTransportKernel<W>, applyKernel<W>,      normalizeDetKernel<W>, gravityKernel<W>};
}

}  // namespace
}  // namespace quor::batch
