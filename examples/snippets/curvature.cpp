// The example of quor/curvature.hpp in the API reference.
#include "snippet.hpp"

//! [example]
#include "quor/curvature.hpp"

static void example() {
  using namespace quor;
  const HomVec4 p = HomVec4::init(0.5, 0.5, 0.5, 0.5);
  const Christoffel gamma = christoffelSymbols(p);
  std::printf("K = %g, R = %g, Ric_00 = %g, Γ^0_00 = %g\n", sectionalCurvature(p), scalarCurvature(p),
              ricciTensor(p, 0, 0), gamma[0][0][0]);
}
//! [example]
QUOR_SNIPPET(example)
