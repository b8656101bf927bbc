// The example of quor/contacts.hpp in the API reference.
#include "snippet.hpp"

//! [example]
#include <vector>

#include "quor/contacts.hpp"

static void example() {
  using namespace quor;
  std::vector<QuorBody> bodies;
  for (int i = 0; i < 100; ++i) bodies.push_back(QuorBody::static_(HomVec4::init(0.001 * i, 0, 0, 1).normalize()));
  // Every pair closer than 0.0015, as checkCollision finds it, without testing all pairs; two threads.
  for (const Contact& c : findContacts(bodies, 0.0015, 2)) {
    if (c.a == 0) std::printf("0 touches %u at %g\n", c.b, c.result.fs_distance);
  }
}
//! [example]
QUOR_SNIPPET(example)
