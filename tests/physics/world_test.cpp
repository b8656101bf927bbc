// QuorWorld against the plain loop over the scalar operations in the
// documented order, step after step and for every thread count; ids; the
// panics for what only a world can get wrong.
#include "quor/world.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "quor/distance.hpp"
#include "quor/forces.hpp"
#include "quor/integrate.hpp"
#include "world_support.hpp"

namespace quor {
namespace {

using Kind = QuorBody::BodyType;

HomVec4 plus(HomVec4 a, HomVec4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }

// One step written out by hand: the attractors as they were at the start,
// each moving body's pulls in id order, damping last, then all pairs.
std::vector<Contact> plainStep(std::vector<QuorBody>& bodies, const std::vector<bool>& attracts, const WorldSettings& s,
                               double dt) {
  const std::vector<QuorBody> before = bodies;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    QuorBody& body = bodies[i];
    if (body.body_type != Kind::dynamic || !body.active) continue;
    HomVec4 force = HomVec4::zero();
    for (std::size_t k = 0; k < bodies.size(); ++k) {
      if (attracts[k] && k != i) force = plus(force, quorGravity(body, before[k].position, before[k].mass, s.G));
    }
    if (s.damping != 0.0) force = plus(force, dampingForce(body.velocity, s.damping));
    integrateStep(body, dt, force);
  }
  return test::allPairContacts(bodies, s.contact_threshold);
}

// A sun, two planets that also attract (one of them dynamic), a kinematic, an
// inactive and a massless body, and a swarm of light bodies near the sun.
struct Start {
  std::vector<QuorBody> bodies;
  std::vector<bool> attracts;
};

Start start(bool with_attractors) {
  Start s;
  const auto add = [&](QuorBody b, bool attracts) {
    s.bodies.push_back(b);
    s.attracts.push_back(with_attractors && attracts);
  };
  QuorBody sun = QuorBody::static_({0, 0, 0, 1});
  sun.mass = 0.05;
  add(sun, true);
  add(QuorBody::init({0.5, 0, 0, 0.87}, {0, 0.3, 0, 0}, 0.01), true);
  add(QuorBody::init({0, 0.8, 0, 0.6}, {0.2, 0, 0.1, 0}, 1.0), true);
  QuorBody kinematic = QuorBody::init({0.1, 0.1, 0, 1}, {1, 0, 0, 0}, 1.0);
  kinematic.body_type = Kind::kinematic;
  add(kinematic, false);
  QuorBody inactive = QuorBody::init({0, 0.1, 0.1, 1}, {0, 1, 0, 0}, 1.0);
  inactive.active = false;
  add(inactive, false);
  add(QuorBody::init({0.1, 0, 0.1, 1}, {0, 1, 0, 0}, 0.0), false);
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> speed(-0.5, 0.5);
  for (int k = 0; k < 80; ++k) {
    QuorBody b = QuorBody::init(test::near(rng, {0, 0, 0, 1}, 0.3), {speed(rng), speed(rng), speed(rng), 0}, 1.0);
    if (k % 7 == 0) b.applyForce({0.1, -0.2, 0, 0});
    add(b, false);
  }
  return s;
}

struct Setting {
  const char* name;
  WorldSettings settings;
  bool with_attractors;
};

const Setting settings[] = {
    {"gravity, damping, contacts", {.G = 0.01, .damping = 0.05, .contact_threshold = 0.03}, true},
    {"gravity without damping", {.G = 0.02, .damping = 0.0, .contact_threshold = 0.1}, true},
    {"no attractors: damping and contacts only", {.G = 0.01, .damping = 0.2, .contact_threshold = 0.05}, false},
    {"negative damping, no contacts", {.G = 0.01, .damping = -0.1, .contact_threshold = 0.0}, true},
};

TEST(QuorWorld, StepsLikeThePlainLoopForEveryThreadCount) {
  constexpr double DT = 0.01;
  for (const Setting& setting : settings) {
    for (const int threads : {1, 2, 3, 4}) {
      SCOPED_TRACE(::testing::Message() << setting.name << ", " << threads << " threads");
      Start plain = start(setting.with_attractors);
      QuorWorld world(setting.settings);
      world.setThreads(threads);
      for (std::size_t i = 0; i < plain.bodies.size(); ++i) world.add(plain.bodies[i], plain.attracts[i]);

      for (int step = 1; step <= 40; ++step) {
        if (step == 20) {
          // Between steps: a new attracting body, a force, a change of kind.
          const QuorBody comet = QuorBody::init({0.2, -0.3, 0.1, 0.9}, {0.1, 0, 0, 0}, 0.5);
          plain.bodies.push_back(comet);
          plain.attracts.push_back(setting.with_attractors);
          world.add(comet, setting.with_attractors);
          plain.bodies[10].applyForce({0, 0, 0.5, 0});
          world.body(BodyId{10}).applyForce({0, 0, 0.5, 0});
          plain.bodies[3].body_type = Kind::dynamic;
          world.body(BodyId{3}).body_type = Kind::dynamic;
        }
        const std::vector<Contact> contacts = plainStep(plain.bodies, plain.attracts, setting.settings, DT);
        world.step(DT);
        ASSERT_EQ(plain.bodies.size(), world.size());
        for (std::size_t i = 0; i < plain.bodies.size(); ++i) {
          ASSERT_TRUE(test::sameBody(plain.bodies[i], world.bodies()[i])) << "body " << i << ", step " << step;
        }
        ASSERT_TRUE(test::sameContacts(contacts, world.contacts())) << "step " << step;
      }
    }
  }
}

// A position written unnormalised, whose distance to itself fsDistance puts at
// about 1.5e-8 (the ratio of dot product to norms rounds below 1): its own
// pull would be about 1e10.
TEST(QuorWorld, AnAttractorDoesNotPullItself) {
  QuorBody body = QuorBody::init({0, 0, 0, 1}, {}, 1.0);
  body.position = {-0x1.eb1a33fd53fb2p-3, 0x1.102006dd9f893p+3, 0x1.191b2bc32b5d2p+2, 0x1.080809cc21f6p-1};
  ASSERT_GT(fsDistance(body.position, body.position), 1e-10);
  QuorWorld world({.G = 1.0, .damping = 0.0, .contact_threshold = 0.0});
  const BodyId id = world.add(body, true);
  world.step(0.01);
  integrateStep(body, 0.01, HomVec4::zero());
  EXPECT_SAME_BODY(body, world.body(id));
}

TEST(QuorWorld, IdsNameTheSameBodiesAsTheWorldGrows) {
  QuorWorld world({.G = 1.0, .damping = 0.0, .contact_threshold = 0.1});
  const BodyId sun = world.add(QuorBody::static_({0, 0, 0, 1}), true);
  const BodyId moon = world.add(QuorBody::init({0.3, 0, 0, 1}, {0, 0.2, 0, 0}, 1.0));
  EXPECT_EQ(sun, BodyId{0});
  EXPECT_EQ(moon, BodyId{1});
  EXPECT_TRUE(world.attracts(sun));
  EXPECT_FALSE(world.attracts(moon));
  world.body(sun).mass = 0.01;
  world.step(0.01);
  const HomVec4 moved = world.body(moon).position;
  for (int k = 0; k < 100; ++k) world.add(QuorBody::init({0, 1, 0, 0}, {}, 1.0));
  EXPECT_TRUE(test::same(moved, world.body(moon).position));
  EXPECT_EQ(world.body(sun).mass, 0.01);
  world.setAttracts(sun, false);
  EXPECT_FALSE(world.attracts(sun));
  EXPECT_TRUE(world.contacts().empty());  // the 100 new bodies touch only after a step
  world.step(0.01);
  EXPECT_EQ(world.contacts().size(), 100u * 99u / 2u);
}

TEST(QuorWorldDeathTest, UnknownIdsAndThreadCountsBelowOne) {
  QuorWorld world;
  world.add(QuorBody::static_({0, 0, 0, 1}));
  EXPECT_DEATH(world.body(BodyId{1}), "unknown body id 1: the world holds 1 bodies");
  EXPECT_DEATH(world.setAttracts(BodyId{7}, true), "unknown body id 7: the world holds 1 bodies");
  EXPECT_DEATH(world.setThreads(0), "thread count 0: at least one thread is needed");
}

}  // namespace
}  // namespace quor
