// The example of quor/math.hpp in the API reference.
#include "snippet.hpp"

//! [example]
#include "quor/math.hpp"

static void example() {
  // The library's own cos, sin, acos and pow: the C library's, or with
  // QUOR_PORTABLE_MATH quor's correctly rounded ones (quor/portable_math.hpp).
  std::printf("%a %a\n", quor::math::cos(1.0), quor::math::pow(2.0, 0.5));
}
//! [example]
QUOR_SNIPPET(example)
