// Batch operations on every target this CPU runs, against the loops a user
// would write over the scalar operations, and the integration against the
// peer, Boost.Odeint's classical runge_kutta4 on a std::array<double, 8>
// (integrate_n_steps, final state only, its right-hand side straight-line
// code). bench/batch_ratios.py prints the ratios.
#include <array>
#include <boost/numeric/odeint/integrate/integrate_n_steps.hpp>
#include <boost/numeric/odeint/stepper/runge_kutta4.hpp>
#include <string>
#include <vector>

#include "harness.hpp"
#include "quor/allocator.hpp"
#include "quor/batch.hpp"
#include "quor/distance.hpp"
#include "quor/geodesic.hpp"
#include "quor/geodesic_rk4.hpp"

namespace {

using quor::BatchTarget;
using quor::GeodesicState;
using quor::HomVec4;
namespace odeint = boost::numeric::odeint;

// Each integration benchmark runs this many start states through STEPS steps from t = 0 to t = 1,
// a step of 1/1000; the Odeint run takes the same step as 1.0 / STEPS.
constexpr std::size_t STATES = 10000;
constexpr std::uint32_t STEPS = 1000;
// Points per cloud for the distance and logarithm benchmarks; matrices() builds a tenth of this,
// 100000 matrices.
constexpr std::size_t ELEMENTS = 1000000;

// Seeded with 7 on each call, so startStates(67) in the bit check gives exactly the first 67 of
// the states the timed runs start from.
std::vector<GeodesicState> startStates(std::size_t n) {
  bench::Random r(7);
  std::vector<GeodesicState> s;
  for (std::size_t i = 0; i < n; ++i) {
    const HomVec4 q = r.unit();
    const HomVec4 v = r.vec();
    const double along = v.dot(q);  // tangent at q
    // Subtracting along·q leaves a velocity orthogonal to the unit q: its dot with q is v·q −
    // (v·q)(q·q), which is zero up to rounding since q·q is 1.
    s.push_back(
        GeodesicState::fromHomVec4(q, {v.x - along * q.x, v.y - along * q.y, v.z - along * q.z, v.w - along * q.w}));
  }
  return s;
}

// The scalar reference: one rk4Integrate over [0, 1] into a heap trajectory, of which only the
// last state is kept and copied out before the free; the bit check and integrateScalar both go
// through it, so the scalar timing includes allocating and freeing each trajectory.
GeodesicState scalarEnd(const GeodesicState& y, std::uint32_t steps) {
  const quor::Allocator heap = quor::heapAllocator();
  auto trajectory = quor::rk4Integrate(quor::freeGeodesicRhs, 0.0, 1.0, y, steps, heap);
  const GeodesicState last = trajectory.value().back();
  heap.free(trajectory.value());
  return last;
}

// Keeps only the targets batchTargetSupported accepts on this CPU, in a fixed order, so the checks
// and the registrations cover the same set.
std::vector<BatchTarget> targets() {
  std::vector<BatchTarget> t;
  for (BatchTarget x : {BatchTarget::scalar, BatchTarget::sse2, BatchTarget::avx2, BatchTarget::neon}) {
    if (quor::batchTargetSupported(x)) t.push_back(x);
  }
  return t;
}

/// 10^5 matrices of random columns.
const std::vector<quor::PGL4>& matrices() {
  // Built once on first call and shared, so the check and both normalizeDet benchmarks see the
  // same matrices; each random vector fills four consecutive entries, one column.
  static const std::vector<quor::PGL4> m = [] {
    bench::Random r(13);
    std::vector<quor::PGL4> all;
    for (std::size_t i = 0; i < ELEMENTS / 10; ++i) {
      const HomVec4 c[4] = {r.vec(), r.vec(), r.vec(), r.vec()};
      all.push_back(quor::PGL4::init({c[0].x, c[0].y, c[0].z, c[0].w, c[1].x, c[1].y, c[1].z, c[1].w, c[2].x, c[2].y,
                                      c[2].z, c[2].w, c[3].x, c[3].y, c[3].z, c[3].w}));
    }
    return all;
  }();
  return m;
}

// Before timing: every target gives rk4Integrate's bits, on one and two
// threads, and the element-wise operations their scalar loops' bits.
const bool checks = [] {
  // Only registers: each lambda pushed here runs later, when main walks bitChecks() before any
  // timing, so everything a check needs is set up inside it.
  for (BatchTarget target : targets()) {
    const std::string name = quor::batchTargetName(target);
    bench::bitChecks().push_back({"rk4IntegrateBatch " + name + " = rk4Integrate", [target] {
                                    const std::vector<GeodesicState> start = startStates(67);
                                    // Chosen inside the check, at run time, because the loop over
                                    // targets has finished long before main calls it.
                                    quor::setBatchTarget(target);
                                    for (int threads : {1, 2}) {
                                      // A fresh copy per thread count: rk4IntegrateBatch
                                      // overwrites the states in place with their end values,
                                      // which are then compared to the scalar ones.
                                      std::vector<GeodesicState> s = start;
                                      quor::rk4IntegrateBatch(s, 0.0, 1.0, STEPS, threads);
                                      for (std::size_t i = 0; i < s.size(); ++i) {
                                        if (!bench::sameBytes(scalarEnd(start[i], STEPS), s[i])) return false;
                                      }
                                    }
                                    return true;
                                  }});
    bench::bitChecks().push_back(
        {"fsDistanceBatch, logMapBatch, normalizeDetBatch " + name + " = scalar loops", [target] {
           bench::Random r(3);
           std::vector<HomVec4> a, b;
           for (int i = 0; i < 10007; ++i) a.push_back(r.unit()), b.push_back(r.vec());
           std::vector<double> d(a.size());
           std::vector<HomVec4> l(a.size());
           quor::setBatchTarget(target);
           quor::fsDistanceBatch(a, b, d);
           quor::logMapBatch(a, b, l);
           for (std::size_t i = 0; i < a.size(); ++i) {
             if (!bench::sameBytes(quor::fsDistance(a[i], b[i]), d[i])) return false;
             if (!bench::sameBytes(quor::logMap(a[i], b[i]), l[i])) return false;
           }
           // Each batch result must match, byte for byte, the scalar normalizeDet of the same
           // shared matrix.
           std::vector<quor::PGL4> m(matrices().size());
           quor::normalizeDetBatch(matrices(), m);
           for (std::size_t i = 0; i < m.size(); ++i) {
             if (!bench::sameBytes(matrices()[i].normalizeDet(), m[i])) return false;
           }
           return true;
         }});
  }
  return true;
}();

// Start states are built outside the timed loop, but the copy back into states is timed, since the
// batch call overwrites them in place.
void integrateBatch(benchmark::State& s, BatchTarget target, int threads) {
  const std::vector<GeodesicState> start = startStates(STATES);
  quor::setBatchTarget(target);
  std::vector<GeodesicState> states;
  for (auto _ : s) {
    states = start;
    quor::rk4IntegrateBatch(states, 0.0, 1.0, STEPS, threads);
    benchmark::DoNotOptimize(states.data());
  }
}

// The loop a user would write: one scalar integration per state, trajectory allocation included,
// keeping only the end state.
void integrateScalar(benchmark::State& s) {
  const std::vector<GeodesicState> start = startStates(STATES);
  for (auto _ : s) {
    for (const GeodesicState& y : start) benchmark::DoNotOptimize(scalarEnd(y, STEPS));
  }
}

using OdeState = std::array<double, 8>;
// The same motion written out for odeint: dq/dt = v and dv/dt = −(v·v) q, with the squared norm
// summed left to right.
void odeRhs(const OdeState& x, OdeState& dxdt, double) {
  const double k = -(((x[4] * x[4] + x[5] * x[5]) + x[6] * x[6]) + x[7] * x[7]);
  dxdt[0] = x[4];
  dxdt[1] = x[5];
  dxdt[2] = x[6];
  dxdt[3] = x[7];
  dxdt[4] = k * x[0];
  dxdt[5] = k * x[1];
  dxdt[6] = k * x[2];
  dxdt[7] = k * x[3];
}

void integrateOdeint(benchmark::State& s) {
  const std::vector<GeodesicState> start = startStates(STATES);
  odeint::runge_kutta4<OdeState> stepper;
  for (auto _ : s) {
    for (const GeodesicState& y : start) {
      OdeState x{y.q[0], y.q[1], y.q[2], y.q[3], y.v[0], y.v[1], y.v[2], y.v[3]};
      // STEPS steps of 1/1000 cover t from 0 to 1, as in rk4IntegrateBatch; integrate_n_steps
      // leaves only the final state in x.
      odeint::integrate_n_steps(stepper, odeRhs, x, 0.0, 1.0 / STEPS, STEPS);
      benchmark::DoNotOptimize(x);
    }
  }
}

// A million pairs of unit points from seed 11, built once; unlike the bit check's second points,
// both sides are normalized.
struct Clouds {
  std::vector<HomVec4> a, b;
  Clouds() {
    bench::Random r(11);
    for (std::size_t i = 0; i < ELEMENTS; ++i) a.push_back(r.unit()), b.push_back(r.unit());
  }
};
const Clouds& clouds() {
  static const Clouds c;
  return c;
}

void fsDistanceBatch(benchmark::State& s, BatchTarget target) {
  std::vector<double> out(ELEMENTS);
  const Clouds& c = clouds();
  quor::setBatchTarget(target);
  for (auto _ : s) {
    quor::fsDistanceBatch(c.a, c.b, out);
    benchmark::DoNotOptimize(out.data());
  }
}

// The baseline for fsDistanceBatch: the plain loop over the scalar call, on the same clouds and
// output.
void fsDistanceLoop(benchmark::State& s) {
  std::vector<double> out(ELEMENTS);
  const Clouds& c = clouds();
  for (auto _ : s) {
    for (std::size_t i = 0; i < ELEMENTS; ++i) out[i] = quor::fsDistance(c.a[i], c.b[i]);
    benchmark::DoNotOptimize(out.data());
  }
}

void logMapBatch(benchmark::State& s, BatchTarget target) {
  std::vector<HomVec4> out(ELEMENTS);
  const Clouds& c = clouds();
  quor::setBatchTarget(target);
  for (auto _ : s) {
    quor::logMapBatch(c.a, c.b, out);
    benchmark::DoNotOptimize(out.data());
  }
}

void logMapLoop(benchmark::State& s) {
  std::vector<HomVec4> out(ELEMENTS);
  const Clouds& c = clouds();
  for (auto _ : s) {
    for (std::size_t i = 0; i < ELEMENTS; ++i) out[i] = quor::logMap(c.a[i], c.b[i]);
    benchmark::DoNotOptimize(out.data());
  }
}

void normalizeDetBatch(benchmark::State& s, BatchTarget target) {
  std::vector<quor::PGL4> out(matrices().size());
  quor::setBatchTarget(target);
  for (auto _ : s) {
    quor::normalizeDetBatch(matrices(), out);
    benchmark::DoNotOptimize(out.data());
  }
}

void normalizeDetLoop(benchmark::State& s) {
  std::vector<quor::PGL4> out(matrices().size());
  for (auto _ : s) {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = matrices()[i].normalizeDet();
    benchmark::DoNotOptimize(out.data());
  }
}

// Registers at static initialization; main then runs the bit checks before any benchmark. Names
// put the operation first and the target or baseline second.
const bool registered = [] {
#if QUOR_PORTABLE_MATH
  benchmark::AddCustomContext("portable_math", "1");
#endif
  for (BatchTarget target : targets()) {
    const std::string name = quor::batchTargetName(target);
    benchmark::RegisterBenchmark(("rk4IntegrateBatch/" + name).c_str(), integrateBatch, target, 1)
        ->Unit(benchmark::kMillisecond);
    // A second thread only for vector targets, timed by wall clock, since elapsed time is where
    // two threads show their gain.
    if (target != BatchTarget::scalar) {
      benchmark::RegisterBenchmark(("rk4IntegrateBatch/" + name + "-2threads").c_str(), integrateBatch, target, 2)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
    benchmark::RegisterBenchmark(("fsDistanceBatch/" + name).c_str(), fsDistanceBatch, target)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("logMapBatch/" + name).c_str(), logMapBatch, target)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("normalizeDetBatch/" + name).c_str(), normalizeDetBatch, target)
        ->Unit(benchmark::kMillisecond);
  }
  // The scalar and peer baselines are registered once, not per target, under the same operation
  // prefixes as the batch runs.
  benchmark::RegisterBenchmark("rk4IntegrateBatch/rk4Integrate", integrateScalar)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("rk4IntegrateBatch/Odeint", integrateOdeint)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("fsDistanceBatch/loop", fsDistanceLoop)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("logMapBatch/loop", logMapLoop)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("normalizeDetBatch/loop", normalizeDetLoop)->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
