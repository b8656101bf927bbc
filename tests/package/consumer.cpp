// A program that uses quor the way another project would: it includes the
// installed headers, links the library and sets no flags of its own. It
// prints the versions it sees and a few results as exact hexadecimal bits,
// which must be the same from every way of taking the library, static or
// shared, with every supported compiler.
#include <cstdio>
#include <span>

#include "quor/allocator.hpp"
#include "quor/body.hpp"
#include "quor/collision.hpp"
#include "quor/distance.hpp"
#include "quor/forces.hpp"
#include "quor/geodesic.hpp"
#include "quor/geodesic_rk4.hpp"
#include "quor/integrate.hpp"
#include "quor/pgl4.hpp"
#include "quor/version.hpp"
#include "quor/world.hpp"

namespace {

using quor::HomVec4;

void printVec(const char* label, HomVec4 v) { std::printf("%s %a %a %a %a\n", label, v.x, v.y, v.z, v.w); }

}  // namespace

int main() {
  std::printf("quor headers %s, library %s\n", QUOR_VERSION_STRING, quor::libraryVersion());
  // The headers' inline code must call the functions the library was built
  // with: the package tells the consumer which.
#if QUOR_PORTABLE_MATH
  std::printf("math: quor's own, correctly rounded\n");
#else
  std::printf("math: the C library's\n");
#endif

  const HomVec4 p = HomVec4::init(0, 0, 0, 1);
  const HomVec4 q = HomVec4::init(0.6, 0, 0, 0.8);
  std::printf("fsDistance %a\n", quor::fsDistance(p, q));
  printVec("expMap(logMap)", quor::expMap(p, quor::logMap(p, q)));

  // An inline member function, compiled by the consumer: its bits depend on
  // the consumer's flags too.
  std::printf("dot %a\n", q.dot(HomVec4::init(0.1, 0.2, 0.3, 0.7)));

  quor::QuorBody sun = quor::QuorBody::static_(p);
  sun.mass = 0.01;
  quor::QuorBody moon =
      quor::QuorBody::init(HomVec4::init(0.4794, 0, 0, 0.8776), HomVec4::init(0, 0.1542, 0, 0), 0.001);
  for (int step = 0; step < 100; ++step) {
    moon.applyForce(quor::quorGravity(moon, sun.position, sun.mass, moon.mass));
    quor::integrateStep(moon, 0.01, quor::dampingForce(moon.velocity, 0.002 * moon.mass));
  }
  printVec("moon after 100 steps", moon.position);
  const quor::CollisionResult contact = quor::checkCollision(sun, moon, 0.5);
  std::printf("contact %d at %a\n", contact.collided ? 1 : 0, contact.fs_distance);

  // The same moon stepped by a world on two threads: the world's threads
  // come with the library, whichever way it was taken.
  quor::QuorWorld world({.G = 0.001, .damping = 0.002 * 0.001, .contact_threshold = 0.5});
  world.add(sun, /*attracts=*/true);
  const quor::BodyId world_moon =
      world.add(quor::QuorBody::init(HomVec4::init(0.4794, 0, 0, 0.8776), HomVec4::init(0, 0.1542, 0, 0), 0.001));
  world.setThreads(2);
  for (int step = 0; step < 100; ++step) world.step(0.01);
  printVec("world moon after 100 steps", world.body(world_moon).position);
  std::printf("world contacts %zu\n", world.contacts().size());

  // Evaluated while the consumer is built.
  constexpr quor::PGL4 m = quor::pglFromHomogeneous({{{2, 0, 0, 1}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 5}}});
  printVec("inverse applied", m.inverse(0.0, 50).apply(HomVec4::init(1, 1, 1, 1)));

  const quor::GeodesicState start = quor::GeodesicState::fromHomVec4(p, HomVec4::init(1, 0, 0, 0));
  auto trajectory = quor::rk4Integrate(quor::freeGeodesicRhs, 0.0, 1.0, start, 10, quor::heapAllocator());
  if (trajectory.failed()) {
    std::printf("rk4Integrate failed: %.*s\n", static_cast<int>(trajectory.error().name.size()),
                trajectory.error().name.data());
    return 1;
  }
  const std::span<quor::GeodesicState> states = trajectory.value();
  printVec("rk4 end", states.back().pos());
  quor::heapAllocator().free(states);
  return 0;
}
