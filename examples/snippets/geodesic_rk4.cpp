// The example of quor/geodesic_rk4.hpp in the API reference.
#include "snippet.hpp"

//! [example]
#include "quor/geodesic_rk4.hpp"

static void example() {
  using namespace quor;
  const GeodesicState start = GeodesicState::fromHomVec4(HomVec4::init(0, 0, 0, 1), HomVec4::init(1, 0, 0, 0));
  const GeodesicState next = rk4Step(freeGeodesicRhs, 0.0, start, 0.1);  // one step of 0.1
  // 100 steps from t = 0 to 1: 101 states, from an allocator the caller owns.
  Result<std::span<GeodesicState>> path = rk4Integrate(freeGeodesicRhs, 0.0, 1.0, start, 100, heapAllocator());
  if (path.failed()) return;                                    // OutOfMemory
  std::printf("%g %g\n", next.q[0], path.value().back().q[0]);  // sin 0.1, sin 1
  heapAllocator().free(path.value());
}
//! [example]
QUOR_SNIPPET(example)
