// The example of quor/distance.hpp in the API reference.
#include "snippet.hpp"

//! [example]
#include "quor/distance.hpp"

static void example() {
  using quor::HomVec4;
  const HomVec4 base = HomVec4::init(0, 0, 0, 1);
  const HomVec4 tilted = HomVec4::init(1, 0, 0, 1);                            // not normalised: scale does not matter
  const double angle = quor::fsDistance(base, tilted);                         // π/4, in [0, π/2]
  const double antipode = quor::fsDistance(base, HomVec4::init(0, 0, 0, -1));  // 0: the same projective point
  std::printf("%.17g %g\n", angle, antipode);
}
//! [example]
QUOR_SNIPPET(example)
