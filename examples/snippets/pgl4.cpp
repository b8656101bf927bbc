// The example of quor/pgl4.hpp in the API reference.
#include "snippet.hpp"

//! [example]
#include "quor/pgl4.hpp"

static void example() {
  using namespace quor;
  const PGL4 move = PGL4::mul(pglTranslate(1, 0, 0), pglRotateZ(0.5));  // rotate, then translate
  const HomVec4 moved = move.apply(HomVec4::fromCartesian(1, 0, 0));
  const PGL4 back = move.inverse(1e-12, 50);  // regularised Newton–Schulz
  const HomVec4 again = back.apply(moved);    // (1, 0, 0, 1) up to rounding
  std::printf("det %g, back at %g %g %g %g\n", move.det(), again.x, again.y, again.z, again.w);
}
//! [example]
QUOR_SNIPPET(example)
