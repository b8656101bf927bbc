// The example of quor/batch.hpp in the API reference.
#include "snippet.hpp"

//! [example]
#include <vector>

#include "quor/batch.hpp"

static void example() {
  using namespace quor;
  std::vector<HomVec4> p(1000, HomVec4::init(0, 0, 0, 1)), q(1000, HomVec4::init(1, 0, 0, 1));
  std::vector<double> d(1000);
  fsDistanceBatch(p, q, d);  // d[i] = fsDistance(p[i], q[i]), bit for bit, in SIMD lanes

  std::vector<GeodesicState> states(1000, GeodesicState::fromHomVec4(p[0], HomVec4::init(1, 0, 0, 0)));
  rk4IntegrateBatch(states, 0.0, 1.0, 100, 2);  // each the end of its own rk4Integrate, on two threads
  std::printf("%s: %.17g %g\n", batchTargetName(batchTarget()), d[999], states[999].q[0]);
}
//! [example]
QUOR_SNIPPET(example)
