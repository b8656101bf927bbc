// The example of quor/lanes.hpp in the API reference.
#include "snippet.hpp"

//! [example]
#include "quor/lanes.hpp"

static void example() {
  using namespace quor;
  const F32x4 v = f32x4(3.0f, 0.0f, 4.0f, 0.0f);
  const float dot = simdDot4(v, v);       // 25, in single precision
  const F32x4 unit = simdNormalize3(v);   // (0.6, 0, 0.8, 0)
  const double inv = cordicInvSqrt(4.0);  // 0.5 from a bit-level first guess
  std::printf("%g %g %g %g\n", dot, static_cast<double>(unit[0]), static_cast<double>(unit[2]), inv);
}
//! [example]
QUOR_SNIPPET(example)
