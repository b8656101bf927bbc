// The world sums its bodies' gravity in SIMD lanes in the portable build:
// with each target forced in turn, its steps keep the bits of the plain loop
// over quorGravity and integrateStep, on bodies placed to hit every branch.
#include <random>
#include <vector>

#include "quor/batch.hpp"
#include "quor/forces.hpp"
#include "quor/integrate.hpp"
#include "quor/world.hpp"
#include "same_values.hpp"

namespace quor {
namespace {

HomVec4 plus(HomVec4 a, HomVec4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }

class WorldGravity : public ::testing::TestWithParam<BatchTarget> {};

TEST_P(WorldGravity, StepsKeepThePlainLoopsBits) {
  if (!batchTargetSupported(GetParam())) GTEST_SKIP() << batchTargetName(GetParam()) << " is not supported here";
  const BatchTarget original = batchTarget();
  setBatchTarget(GetParam());
  // Two attractors (one of them moving), bodies on an attractor, on its
  // antipode, at a right angle to it, with signed zeros, and a random swarm.
  std::vector<QuorBody> bodies = {QuorBody::static_({0, 0, 0, 1}), QuorBody::init({0.6, 0, 0, 0.8}, {0, 0.2, 0, 0}, 2)};
  bodies[0].mass = 0.5;
  bodies.push_back(QuorBody::init({0, 0, 0, 1}, {0.1, 0, 0, 0}, 1));
  bodies.push_back(QuorBody::init({-0.0, 0, 0, -1}, {-0.0, 0.1, 0, -0.0}, 1));
  bodies.push_back(QuorBody::init({1, 0, 0, 0}, HomVec4::zero(), 1));
  bodies.push_back(QuorBody::init({-0.0, -0.0, 1, 0}, {-0.0, -0.0, -0.0, -0.0}, 1));
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(-1, 1);
  while (bodies.size() < 75)
    bodies.push_back(QuorBody::init({u(rng), u(rng), u(rng), u(rng)}, {u(rng), 0, u(rng), 0}, 1));

  QuorWorld world({.G = 0.03, .damping = 0.0, .contact_threshold = 0.0});
  for (std::size_t i = 0; i < bodies.size(); ++i) world.add(bodies[i], i < 2);
  for (int step = 0; step < 5; ++step) {
    const std::vector<QuorBody> before = bodies;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      HomVec4 force = HomVec4::zero();
      for (std::size_t k = 0; k < 2; ++k) {
        if (k != i) force = plus(force, quorGravity(bodies[i], before[k].position, before[k].mass, 0.03));
      }
      integrateStep(bodies[i], 0.05, force);
    }
    world.step(0.05);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      ASSERT_TRUE(test::same(bodies[i].position, world.bodies()[i].position)) << "body " << i << ", step " << step;
      ASSERT_TRUE(test::same(bodies[i].velocity, world.bodies()[i].velocity)) << "body " << i << ", step " << step;
    }
  }
  setBatchTarget(original);
}

INSTANTIATE_TEST_SUITE_P(EachTarget, WorldGravity,
                         ::testing::Values(BatchTarget::scalar, BatchTarget::sse2, BatchTarget::avx2,
                                           BatchTarget::neon),
                         [](const auto& info) { return std::string(batchTargetName(info.param)); });

}  // namespace
}  // namespace quor
