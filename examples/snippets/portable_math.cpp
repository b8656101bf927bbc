// The example of quor/portable_math.hpp in the API reference; built only
// with QUOR_PORTABLE_MATH, which the functions need.
#include "snippet.hpp"
#if QUOR_PORTABLE_MATH

//! [example]
#include "quor/portable_math.hpp"

static void example() {
  // Correctly rounded: the same bits on every binary64 machine.
  std::printf("%a %a\n", quor::portable::sin(1e22), quor::portable::acos(-0.5));
}
//! [example]
QUOR_SNIPPET(example)
#endif
