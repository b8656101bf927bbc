// A small world with every kind of body and every kind of double a field can
// hold, for the snapshot tests.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

#include "quor/world.hpp"

namespace quor::test {

inline QuorWorld oddWorld() {
  QuorWorld world({.G = 0.02, .damping = 0.05, .contact_threshold = 0.2});
  QuorBody sun = QuorBody::static_({0, 0, 0, 1});
  sun.mass = 0.5;
  world.add(sun, true);
  world.add(QuorBody::init({0.3, 0.1, 0, 1}, {0, 0.2, 0.1, 0}, 0.01), true);
  QuorBody kinematic = QuorBody::init({0.1, 0.1, 0.3, 1}, {1, 0, 0, 0}, 1.0);
  kinematic.body_type = QuorBody::BodyType::kinematic;
  world.add(kinematic);
  QuorBody inactive = QuorBody::init({0, 0.2, 0.1, 1}, {0, 1, 0, 0}, 1.0);
  inactive.active = false;
  inactive.force_accum = {0.5, -0.0, 0, 0};
  world.add(inactive);
  // Values whose bits a careless format would lose: a NaN with sign and
  // payload, -0, infinity, a subnormal.
  QuorBody odd = QuorBody::init({0.2, 0, 0.2, 1}, {-0.0, 0.1, 0, 0}, 2.0);
  odd.restitution = std::bit_cast<double>(std::uint64_t{0xfff8000000001234});
  odd.friction = -std::numeric_limits<double>::infinity();
  odd.applyForce({std::numeric_limits<double>::denorm_min(), 0.01, 0, 0});
  world.add(odd);
  for (int k = 0; k < 6; ++k) world.add(QuorBody::init({0.05 * k, 0.1, -0.05 * k, 1}, {0.1, -0.02 * k, 0, 0}, 1.0));
  world.setLastStepSize(0.0125);
  return world;
}

}  // namespace quor::test
