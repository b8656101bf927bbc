// The example of quor/collision.hpp in the API reference.
#include "snippet.hpp"

//! [example]
#include "quor/collision.hpp"

static void example() {
  using namespace quor;
  const QuorBody a = QuorBody::static_(HomVec4::init(0, 0, 0, 1));
  const QuorBody b = QuorBody::static_(HomVec4::init(0.01, 0, 0, 1).normalize());
  const CollisionResult hit = checkCollision(a, b, 0.05);  // closer than 0.05 (Fubini–Study)?
  if (hit.collided) std::printf("touch at distance %g, normal x %g\n", hit.fs_distance, hit.normal.x);
}
//! [example]
QUOR_SNIPPET(example)
