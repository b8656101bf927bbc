// The lane type every batch kernel is written over: W doubles in one SIMD
// value (GCC/Clang vector extensions), with the few operations the vector
// extensions leave out. W = 1 is plain scalar code, the reference the wider
// lanes are compared with; the same text compiled with -mavx2 gives the AVX2
// path, on x86-64 without it SSE2, on aarch64 NEON.
//
// Every loop over lanes or components carries `#pragma GCC unroll`: at -O2
// GCC keeps such loops, and the vectors go through memory (the integration
// ran 2.3 times slower than at -O3).
//
// Every lane does exactly the operations of the scalar code, each rounded on
// its own (the library builds with -ffp-contract=off, and none of these
// targets is given a fused multiply-add), so each lane has the scalar bits.
//
// Included only by the kernel units, one per target. Everything here has
// internal linkage: an inline function compiled for AVX2 must never be the
// copy the linker keeps for code that runs on a CPU without it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif
#if defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace quor::batch {
namespace {

// Through a class: GCC drops a vector attribute written on an alias template.
template <int W>
struct LaneTypes {
  typedef double vec __attribute__((vector_size(8 * W)));
  typedef std::int64_t mask __attribute__((vector_size(8 * W)));
};
/// W doubles.
template <int W>
using Vec = typename LaneTypes<W>::vec;
/// W lane masks, as comparisons give them: all bits set where true.
template <int W>
using Mask = typename LaneTypes<W>::mask;

template <int W>
[[gnu::always_inline]] inline Vec<W> splat(double x) {
  Vec<W> r;
#pragma GCC unroll 8
  for (int j = 0; j < W; ++j) r[j] = x;
  return r;
}

/// Component c of the W records of `stride` doubles that start at base.
template <int W>
[[gnu::always_inline]] inline Vec<W> gather(const double* base, std::size_t stride, std::size_t c) {
  Vec<W> r;
#pragma GCC unroll 8
  for (int j = 0; j < W; ++j) r[j] = base[j * stride + c];
  return r;
}

template <int W>
[[gnu::always_inline]] inline void scatter(double* base, std::size_t stride, std::size_t c, Vec<W> x) {
#pragma GCC unroll 8
  for (int j = 0; j < W; ++j) base[j * stride + c] = x[j];
}

/// The 4x4 transpose of four vectors of four lanes: m[c][j] becomes m[j][c].
template <int W>
[[gnu::always_inline]] inline void transpose4(Vec<W> (&m)[4]) {
  static_assert(W == 4, "a 4x4 transpose");
  const Vec<W> t0 = __builtin_shufflevector(m[0], m[1], 0, 4, 2, 6);  // m0.0 m1.0 m0.2 m1.2
  const Vec<W> t1 = __builtin_shufflevector(m[0], m[1], 1, 5, 3, 7);
  const Vec<W> t2 = __builtin_shufflevector(m[2], m[3], 0, 4, 2, 6);
  const Vec<W> t3 = __builtin_shufflevector(m[2], m[3], 1, 5, 3, 7);
  m[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  m[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  m[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  m[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

/// loadColumns4 and loadColumns2 one double at a time: the scalar path.
template <int N, int W>
[[gnu::always_inline]] inline void loadLaneByLane(const double* const (&rows)[W], Vec<W> (&columns)[N]) {
#pragma GCC unroll 8
  for (int c = 0; c < N; ++c) {
#pragma GCC unroll 8
    for (int j = 0; j < W; ++j) columns[c][j] = rows[j][c];
  }
}

/// The four doubles at each of W addresses as four lane vectors: columns[c]
/// holds rows[j][c] in lane j. With two or four lanes, whole rows are loaded
/// and transposed in registers; lane by lane, each double would take a load
/// and an insert of its own.
template <int W>
[[gnu::always_inline]] inline void loadColumns4(const double* const (&rows)[W], Vec<W> (&columns)[4]) {
  if constexpr (W == 4) {
#pragma GCC unroll 8
    for (int j = 0; j < 4; ++j) std::memcpy(&columns[j], rows[j], sizeof columns[j]);
    transpose4<W>(columns);
  } else if constexpr (W == 2) {
    Vec<W> r[2][2];  // [row][half]
#pragma GCC unroll 8
    for (int j = 0; j < 2; ++j) std::memcpy(&r[j], rows[j], sizeof r[j]);
#pragma GCC unroll 8
    for (int h = 0; h < 2; ++h) {
      columns[2 * h] = __builtin_shufflevector(r[0][h], r[1][h], 0, 2);
      columns[2 * h + 1] = __builtin_shufflevector(r[0][h], r[1][h], 1, 3);
    }
  } else {
    loadLaneByLane<4, W>(rows, columns);
  }
}

/// loadColumns4 for two doubles at each address.
template <int W>
[[gnu::always_inline]] inline void loadColumns2(const double* const (&rows)[W], Vec<W> (&columns)[2]) {
  if constexpr (W == 4) {
    typename LaneTypes<2>::vec r[4];
#pragma GCC unroll 8
    for (int j = 0; j < 4; ++j) std::memcpy(&r[j], rows[j], sizeof r[j]);
    const Vec<W> even = __builtin_shufflevector(r[0], r[2], 0, 1, 2, 3);  // r0.0 r0.1 r2.0 r2.1
    const Vec<W> odd = __builtin_shufflevector(r[1], r[3], 0, 1, 2, 3);
    columns[0] = __builtin_shufflevector(even, odd, 0, 4, 2, 6);
    columns[1] = __builtin_shufflevector(even, odd, 1, 5, 3, 7);
  } else if constexpr (W == 2) {
    Vec<W> r[2];
#pragma GCC unroll 8
    for (int j = 0; j < 2; ++j) std::memcpy(&r[j], rows[j], sizeof r[j]);
    columns[0] = __builtin_shufflevector(r[0], r[1], 0, 2);
    columns[1] = __builtin_shufflevector(r[0], r[1], 1, 3);
  } else {
    loadLaneByLane<2, W>(rows, columns);
  }
}

/// loadColumns4 backwards: lane j of the four columns to rows[j].
template <int W>
[[gnu::always_inline]] inline void storeColumns4(const Vec<W> (&columns)[4], double* const (&rows)[W]) {
  if constexpr (W == 4) {
    Vec<W> r[4] = {columns[0], columns[1], columns[2], columns[3]};
    transpose4<W>(r);
#pragma GCC unroll 8
    for (int j = 0; j < 4; ++j) std::memcpy(rows[j], &r[j], sizeof r[j]);
  } else if constexpr (W == 2) {
    const Vec<W> r[2][2] = {
        {__builtin_shufflevector(columns[0], columns[1], 0, 2), __builtin_shufflevector(columns[2], columns[3], 0, 2)},
        {__builtin_shufflevector(columns[0], columns[1], 1, 3), __builtin_shufflevector(columns[2], columns[3], 1, 3)}};
#pragma GCC unroll 8
    for (int j = 0; j < 2; ++j) std::memcpy(rows[j], &r[j], sizeof r[j]);
  } else {
#pragma GCC unroll 8
    for (int c = 0; c < 4; ++c) {
#pragma GCC unroll 8
      for (int j = 0; j < W; ++j) rows[j][c] = columns[c][j];
    }
  }
}

/// The correctly rounded square root of each lane.
template <int W>
[[gnu::always_inline]] inline Vec<W> sqrt(Vec<W> x) {
  if constexpr (W == 1) {
    return Vec<1>{__builtin_sqrt(x[0])};
#if defined(__AVX__)
  } else if constexpr (W == 4) {
    return (Vec<4>)_mm256_sqrt_pd((__m256d)x);
#endif
#if defined(__SSE2__)
  } else if constexpr (W == 2) {
    return (Vec<2>)_mm_sqrt_pd((__m128d)x);
#endif
#if defined(__aarch64__)
  } else if constexpr (W == 2) {
    return vsqrtq_f64(x);
#endif
  } else {
    static_assert(W == 1, "no square root for this width on this target");
  }
}

/// |x| by clearing the sign bit, as fabs does (NaN stays NaN).
template <int W>
[[gnu::always_inline]] inline Vec<W> abs(Vec<W> x) {
  return (Vec<W>)((Mask<W>)x & INT64_MAX);
}

template <int W>
[[gnu::always_inline]] inline Vec<W> select(Mask<W> m, Vec<W> yes, Vec<W> no) {
  return m ? yes : no;
}

}  // namespace
}  // namespace quor::batch
