// The example of quor/forces.hpp in the API reference.
#include "snippet.hpp"

//! [example]
#include "quor/forces.hpp"

static void example() {
  using namespace quor;
  const QuorBody moon = QuorBody::init(HomVec4::init(0.4794, 0, 0, 0.8776), HomVec4::init(0, 0.1542, 0, 0), 0.001);
  // The pull of a mass 0.01 at the base point, with the constant G = 1.
  const HomVec4 pull = quorGravity(moon, HomVec4::init(0, 0, 0, 1), 0.01, 1.0);
  const HomVec4 drag = dampingForce(moon.velocity, 0.002);  // −0.002·velocity
  std::printf("%g %g\n", pull.x, drag.y);
}
//! [example]
QUOR_SNIPPET(example)
