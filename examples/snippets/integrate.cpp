// The example of quor/integrate.hpp in the API reference.
#include "snippet.hpp"

//! [example]
#include "quor/integrate.hpp"

static void example() {
  using namespace quor;
  QuorBody body = QuorBody::init(HomVec4::init(0.4794, 0, 0, 0.8776), HomVec4::init(0, 0.1542, 0, 0), 0.001);
  for (int step = 0; step < 100; ++step) {
    integrateStep(body, 0.01, HomVec4::zero());  // one RK4 step of 0.01, then back onto S³
  }
  std::printf("|position| = %.17g\n", body.position.norm());
}
//! [example]
QUOR_SNIPPET(example)
