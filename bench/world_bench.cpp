// A world's step against the plain loop a user would write, on one and on two
// threads, and its contact search against the loop over all pairs. The
// figures that matter are ratios within one run; bench/world_ratios.sh prints
// them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "quor/collision.hpp"
#include "quor/contacts.hpp"
#include "quor/forces.hpp"
#include "quor/integrate.hpp"
#include "quor/world.hpp"

namespace {

using namespace quor;

constexpr double G = 1e-3;
constexpr double DT = 1e-3;
constexpr int LIGHT_BODIES = 1000;
// Every this many steps the bodies start again, so that every run times the
// same stretch of motion: no body comes near the sun, none reaches a
// non-finite value.
constexpr int STEPS_PER_RUN = 1000;

HomVec4 randomPoint(std::mt19937_64& rng) {
  std::normal_distribution<double> gauss;
  return HomVec4{gauss(rng), gauss(rng), gauss(rng), gauss(rng)}.normalize();
}

// A static sun at the pole and light bodies spread over the sphere at least
// 0.3 from it, moving across it: the world of the step benchmarks, body 0 the
// only attractor.
std::vector<QuorBody> sunAndLightBodies(int light = LIGHT_BODIES) {
  std::mt19937_64 rng(1);
  std::vector<QuorBody> bodies;
  QuorBody sun = QuorBody::static_(HomVec4::init(0, 0, 0, 1));
  sun.mass = 1.0;
  bodies.push_back(sun);
  while (bodies.size() <= static_cast<std::size_t>(light)) {
    const HomVec4 p = randomPoint(rng);
    if (std::fabs(p.w) > std::cos(0.3)) continue;
    const HomVec4 v = randomPoint(rng);
    const double along = v.dot(p);  // made tangent, with speed about 0.1
    bodies.push_back(QuorBody::init(p,
                                    HomVec4::init(0.1 * (v.x - along * p.x), 0.1 * (v.y - along * p.y),
                                                  0.1 * (v.z - along * p.z), 0.1 * (v.w - along * p.w)),
                                    1.0));
  }
  return bodies;
}

void plainLoopStep(benchmark::State& state, int light) {
  const std::vector<QuorBody> start = sunAndLightBodies(light);
  std::vector<QuorBody> bodies = start;
  int steps = 0;
  for (auto _ : state) {
    if (++steps % STEPS_PER_RUN == 0) {
      state.PauseTiming();
      bodies = start;
      state.ResumeTiming();
    }
    const HomVec4 sun = bodies[0].position;
    const double mass = bodies[0].mass;
    for (std::size_t i = 1; i < bodies.size(); ++i) {
      integrateStep(bodies[i], DT, quorGravity(bodies[i], sun, mass, G));
    }
    benchmark::DoNotOptimize(bodies.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * light);
}
void BM_PlainLoopStep(benchmark::State& state) { plainLoopStep(state, LIGHT_BODIES); }
BENCHMARK(BM_PlainLoopStep)->UseRealTime();
BENCHMARK_CAPTURE(plainLoopStep, bodies_10000, 10000)->UseRealTime();

// Contacts off (threshold 0), so both do the same work.
void worldStep(benchmark::State& state, int light) {
  QuorWorld world({.G = G, .damping = 0.0, .contact_threshold = 0.0});
  const std::vector<QuorBody> start = sunAndLightBodies(light);
  for (std::size_t i = 0; i < start.size(); ++i) world.add(start[i], i == 0);
  world.setThreads(static_cast<int>(state.range(0)));
  int steps = 0;
  for (auto _ : state) {
    if (++steps % STEPS_PER_RUN == 0) {
      state.PauseTiming();
      for (std::uint32_t i = 0; i < start.size(); ++i) world.body(BodyId{i}) = start[i];
      state.ResumeTiming();
    }
    world.step(DT);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * light);
}
void BM_WorldStep(benchmark::State& state) { worldStep(state, LIGHT_BODIES); }
BENCHMARK(BM_WorldStep)->ArgName("threads")->Arg(1)->Arg(2)->UseRealTime();
// 10^4 bodies, one thread: against plainLoopStep/bodies_10000.
BENCHMARK_CAPTURE(worldStep, bodies_10000, 10000)->ArgName("threads")->Arg(1)->UseRealTime();

std::vector<QuorBody> randomBodies(std::int64_t n) {
  std::mt19937_64 rng(2);
  std::vector<QuorBody> bodies;
  for (std::int64_t k = 0; k < n; ++k) bodies.push_back(QuorBody::init(randomPoint(rng), HomVec4::zero(), 1.0));
  return bodies;
}

constexpr double CONTACT = 0.01;

void BM_FindContacts(benchmark::State& state) {
  const std::vector<QuorBody> bodies = randomBodies(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(findContacts(bodies, CONTACT));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FindContacts)->ArgName("bodies")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AllPairsContacts(benchmark::State& state) {
  const std::vector<QuorBody> bodies = randomBodies(state.range(0));
  for (auto _ : state) {
    std::vector<Contact> contacts;
    for (std::size_t a = 0; a < bodies.size(); ++a) {
      for (std::size_t b = a + 1; b < bodies.size(); ++b) {
        const CollisionResult r = checkCollision(bodies[a], bodies[b], CONTACT);
        if (r.collided) contacts.push_back({static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), r});
      }
    }
    benchmark::DoNotOptimize(contacts.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_AllPairsContacts)->ArgName("bodies")->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
