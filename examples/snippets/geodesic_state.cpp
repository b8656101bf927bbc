// The example of quor/geodesic_state.hpp in the API reference.
#include "snippet.hpp"

//! [example]
#include "quor/geodesic_state.hpp"

static void example() {
  using namespace quor;
  GeodesicState s = GeodesicState::fromHomVec4(HomVec4::init(0, 0, 0, 1), HomVec4::init(1, 0, 0, 0));
  const GeodesicState slope = freeGeodesicRhs(0.0, s);        // (v, −|v|²·q): the geodesic equation
  s = renormalizeOnS3(addState(s, scaleState(slope, 0.01)));  // one Euler step, back onto S³
  std::printf("%g %g\n", s.q[0], s.q[3]);
}
//! [example]
QUOR_SNIPPET(example)
