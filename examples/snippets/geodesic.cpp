// The example of quor/geodesic.hpp in the API reference.
#include "snippet.hpp"

//! [example]
#include "quor/geodesic.hpp"

static void example() {
  using quor::HomVec4;
  const HomVec4 p = HomVec4::init(0, 0, 0, 1);
  const HomVec4 v = HomVec4::init(0.5, 0, 0, 0);  // tangent at p
  const HomVec4 q = quor::expMap(p, v);           // half a radian along the great circle
  const HomVec4 back = quor::logMap(p, q);        // v again, up to rounding
  const HomVec4 w = quor::parallelTransport(p, v, HomVec4::init(0, 1, 0, 0), 1.0);  // carried along to q
  std::printf("%g %g %g\n", back.x, q.w, w.y);
}
//! [example]
QUOR_SNIPPET(example)
