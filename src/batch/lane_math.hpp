// cos, sin, acos and pow over lanes, each lane with the bits of the function
// quor::math calls. By default that is the C library's, which fixes the bits
// itself: each lane calls it. In the portable build the results are correctly
// rounded, the same however computed: the first pass runs in the lanes and
// the scalar function finishes the rare undecided ones (portable_lanes.hpp).
// Internal linkage, like lanes.hpp.
#pragma once

#include "lanes.hpp"

#if QUOR_PORTABLE_MATH
#include "portable_lanes.hpp"
#else
#include <math.h>

namespace quor::batch {
namespace {

// f of each lane whose mask is clear, `skipped` in the others (thrown away
// by the caller, and f's cost saved).
template <int W>
[[gnu::always_inline]] inline Vec<W> perLane(double (*f)(double), Vec<W> x, Mask<W> skip, double skipped) {
  Vec<W> r;
#pragma GCC unroll 8
  for (int j = 0; j < W; ++j) r[j] = skip[j] ? skipped : f(x[j]);
  return r;
}

template <int W>
[[gnu::always_inline]] inline Vec<W> acosLanes(Vec<W> x, Mask<W> skip, double skipped) {
  return perLane<W>(::acos, x, skip, skipped);
}
template <int W>
[[gnu::always_inline]] inline Vec<W> sinLanes(Vec<W> x, Mask<W> skip, double skipped) {
  return perLane<W>(::sin, x, skip, skipped);
}
template <int W>
[[gnu::always_inline]] inline Vec<W> cosLanes(Vec<W> x, Mask<W> skip, double skipped) {
  return perLane<W>(::cos, x, skip, skipped);
}

template <int W>
[[gnu::always_inline]] inline Vec<W> powLanes(Vec<W> x, Vec<W> y, Mask<W> skip, double skipped) {
  Vec<W> r;
#pragma GCC unroll 8
  for (int j = 0; j < W; ++j) r[j] = skip[j] ? skipped : ::pow(x[j], y[j]);
  return r;
}

}  // namespace
}  // namespace quor::batch
#endif
