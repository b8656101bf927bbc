// The example of quor/world.hpp in the API reference.
#include "snippet.hpp"

//! [example]
#include "quor/world.hpp"

static void example() {
  using namespace quor;
  QuorWorld world({.G = 1e-3, .damping = 0.0, .contact_threshold = 0.03});
  QuorBody sun = QuorBody::static_(HomVec4::init(0, 0, 0, 1));
  sun.mass = 1.0;
  world.add(sun, /*attracts=*/true);
  const BodyId moon =
      world.add(QuorBody::init(HomVec4::init(0.4794, 0, 0, 0.8776), HomVec4::init(0, 0.154, 0, 0), 0.1));
  world.setThreads(2);
  for (int step = 0; step < 100; ++step) world.step(0.01);  // gravity, integration, contacts
  std::printf("moon at w = %g, %zu contacts\n", world.body(moon).position.w, world.contacts().size());
}
//! [example]
QUOR_SNIPPET(example)
