// Products that stay rounded on their own when quor's inline code is compiled
// in a caller's translation unit, with the caller's flags.
#pragma once

#include <type_traits>

namespace quor::detail {

// On a target with a fused multiply-add, a caller built with
// -ffp-contract=fast (GCC's default outside strict ISO mode) lets the compiler
// fuse a product of inlined quor code into the sum that follows, and changes
// its last bit. Pragmas cannot prevent it: GCC decides per function after
// inlining, and Clang's -ffp-contract=fast disregards them. An empty asm that
// takes the product in a register and hands it back hides where the value
// came from, so nothing can be fused; it emits no instruction. x86 without
// FMA has no fused instruction to fear and gets no barrier at all.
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

}  // namespace quor::detail
