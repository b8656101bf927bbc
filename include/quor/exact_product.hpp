/// @file
/// Products that stay rounded on their own when quor's inline code is compiled
/// in a caller's translation unit, with the caller's flags.
#pragma once

#include <cstring>
#include <type_traits>

namespace quor::detail {

// On a target with a fused multiply-add, a caller built with
// -ffp-contract=fast (GCC's default outside strict ISO mode) lets the compiler
// fuse a product of inlined quor code into the sum that follows, and changes
// its last bit. Pragmas cannot prevent it: GCC decides per function after
// inlining, and Clang's -ffp-contract=fast disregards them. An empty asm that
// takes the product in a register and hands it back hides where the value
// came from, so nothing can be fused; it emits no instruction. Products taken
// two or four at a time pass the barrier as one SIMD value, so that vector code
// stays vector code. x86 without FMA has no fused instruction to fear and
// gets no barrier at all.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(__FMA__) && !defined(__FMA4__)
#define QUOR_DETAIL_PRODUCT_BARRIER 0
#else
#define QUOR_DETAIL_PRODUCT_BARRIER 1
#endif

/// a·b rounded to double on its own, whatever the caller's contraction flags.
/// Every product in quor's inline code goes through here.
[[gnu::always_inline]] constexpr double prod(double a, double b) {
  double p = a * b;
#if QUOR_DETAIL_PRODUCT_BARRIER
  if (!std::is_constant_evaluated()) {
#if defined(__x86_64__) || defined(__i386__)
    __asm__("" : "+x"(p));
#elif defined(__aarch64__) || defined(__arm__)
    __asm__("" : "+w"(p));
#else
    __asm__("" : "+m"(p));
#endif
  }
#endif
  return p;
}

/// Four doubles as one SIMD value (two registers where vectors hold two).
/// Only ever a local: passed by value, it would change the calling
/// convention with the target's vector width.
typedef double Lanes4 __attribute__((vector_size(32)));

/// Two doubles as one SIMD value: one register on every vector target.
typedef double Lanes2 __attribute__((vector_size(16)));

/// Keeps the products in p, one 16-byte register (Lanes2, or four floats),
/// rounded on their own, as prod does for one.
template <class Lanes16>
requires(sizeof(Lanes16) == 16) [[gnu::always_inline]] inline void keepRounded([[maybe_unused]] Lanes16& p) {
#if QUOR_DETAIL_PRODUCT_BARRIER
#if defined(__x86_64__) || defined(__i386__)
  __asm__("" : "+x"(p));
#elif defined(__aarch64__) || defined(__ARM_NEON)
  __asm__("" : "+w"(p));
#else
  __asm__("" : "+m"(p));
#endif
#endif
}

/// Keeps the four products in p rounded on their own, as prod does for one.
[[gnu::always_inline]] inline void keepRounded([[maybe_unused]] Lanes4& p) {
#if QUOR_DETAIL_PRODUCT_BARRIER
#if defined(__AVX__)
  __asm__("" : "+x"(p));
#elif defined(__aarch64__) || defined(__ARM_NEON)
  Lanes2 low = {p[0], p[1]};
  Lanes2 high = {p[2], p[3]};
  keepRounded(low);
  keepRounded(high);
  p = Lanes4{low[0], low[1], high[0], high[1]};
#else
  __asm__("" : "+m"(p));
#endif
#endif
}

/// out[i] = k·in[i] for i in 0..3, every product rounded on its own. As
/// plain scalar code where no barrier is needed: compilers lower a 32-byte
/// vector times a scalar poorly to 16-byte registers.
[[gnu::always_inline]] constexpr void scaleFour(double* out, const double* in, double k) {
#if QUOR_DETAIL_PRODUCT_BARRIER
  if (!std::is_constant_evaluated()) {
    Lanes4 p;
    std::memcpy(&p, in, sizeof p);
    p = k * p;
    keepRounded(p);
    std::memcpy(out, &p, sizeof p);
    return;
  }
#endif
  out[0] = k * in[0];
  out[1] = k * in[1];
  out[2] = k * in[2];
  out[3] = k * in[3];
}

/// acc[i] = acc[i] + column[i]·s for i in 0..3, every product rounded on its
/// own before the sum.
[[gnu::always_inline]] inline void addScaledFour(Lanes4& acc, const double* column, double s) {
  Lanes4 term;
  std::memcpy(&term, column, sizeof term);
  term = term * s;
  keepRounded(term);
  acc = acc + term;
}

}  // namespace quor::detail
