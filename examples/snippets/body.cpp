// The example of quor/body.hpp in the API reference.
#include "snippet.hpp"

//! [example]
#include "quor/body.hpp"

static void example() {
  using namespace quor;
  QuorBody moon = QuorBody::init(HomVec4::init(0.4794, 0, 0, 0.8776),  // normalised onto S³
                                 HomVec4::init(0, 0.1542, 0, 0), 0.001);
  const QuorBody sun = QuorBody::static_(HomVec4::init(0, 0, 0, 1));  // never moves
  moon.applyForce(HomVec4::init(0, 0, 1e-4, 0));                      // gathered until the next step
  std::printf("%g from the sun, force %g\n", moon.distanceTo(sun), moon.force_accum.z);
}
//! [example]
QUOR_SNIPPET(example)
