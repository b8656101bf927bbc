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
