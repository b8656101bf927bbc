// The example of quor/hom_vec4.hpp in the API reference.
#include "snippet.hpp"

//! [example]
#include "quor/hom_vec4.hpp"

static void example() {
  using quor::HomVec4;
  const HomVec4 p = HomVec4::fromCartesian(1.0, 2.0, 2.0);  // (1, 2, 2, 1)
  const HomVec4 on_s3 = p.normalize();                      // the same point, on the unit sphere
  const std::array<double, 3> xyz = on_s3.cartesian3();     // (1, 2, 2) again
  std::printf("%g %g %g, same point: %d\n", xyz[0], xyz[1], xyz[2], p.isSamePoint(on_s3, 1e-12));
}
//! [example]
QUOR_SNIPPET(example)
