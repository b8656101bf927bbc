// The example of quor/projector.hpp in the API reference.
#include "snippet.hpp"

//! [example]
#include "quor/projector.hpp"

static void example() {
  using namespace quor;
  const PGL4 a = pglRotateZ(0.3);
  const PGL4 resonance = computeResonance(a);                // a − aᵀ: antisymmetric
  const PGL4 projector = computeProjector(resonance, 1e-9);  // close to the projector onto its null space
  const PGL4 deformed = deformedTensorProduct(a, a, 0.01);   // a·a + 0.01·(a ∘ a)
  std::printf("%g %g %g\n", resonance.det(), projector.det(), deformed.det());
}
//! [example]
QUOR_SNIPPET(example)
