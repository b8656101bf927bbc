// Runge-Kutta integration of the free geodesic: one step and whole
// trajectories, beside straight-line code in quor's own order and the peer,
// Boost.Odeint's classical runge_kutta4 with the same step.
#include <algorithm>
#include <array>
#include <boost/numeric/odeint/integrate/integrate_n_steps.hpp>
#include <boost/numeric/odeint/stepper/runge_kutta4.hpp>

#include "harness.hpp"
#include "quor/geodesic_rk4.hpp"

namespace {

using quor::GeodesicState;
namespace odeint = boost::numeric::odeint;

// Step of every single-step comparison; the trajectory benchmarks use 1/n instead.
constexpr double step = 0.01;

GeodesicState makeState(bench::Random& r) {
  const quor::HomVec4 q = r.unit();
  const quor::HomVec4 v = r.vec();
  return GeodesicState::fromHomVec4(q, v);
}

// Free geodesic: dq/dt = v and dv/dt = −|v|²·q, so with q = (1,0,0,0) and v = (0,1,0,0) the result
// is (v, (−1,0,0,0)). The squares are added strictly left to right, as in quor's own order,
// because the bit check compares this code with rk4Step.
GeodesicState plainRhs(const GeodesicState& s) {
  const auto& v = s.v;
  const double k = -(((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2]) + v[3] * v[3]);
  return {v, {k * s.q[0], k * s.q[1], k * s.q[2], k * s.q[3]}};
}

/// y + k·d over all eight numbers.
GeodesicState plainAxpy(const GeodesicState& y, double k, const GeodesicState& d) {
  GeodesicState r;
  for (std::size_t i = 0; i < 4; ++i) {
    r.q[i] = y.q[i] + k * d.q[i];
    r.v[i] = y.v[i] + k * d.v[i];
  }
  return r;
}

// Classical RK4: k2 and k3 at half steps, k4 at a full step, then y + h/6·sum, with sum grouped as
// (k1 + 2k2) + (2k3 + k4); regrouping would change the rounding and fail the bit checks.
GeodesicState baselineStep(const GeodesicState& y, double h) {
  const double half_h = 0.5 * h;
  const GeodesicState k1 = plainRhs(y);
  const GeodesicState k2 = plainRhs(plainAxpy(y, half_h, k1));
  const GeodesicState k3 = plainRhs(plainAxpy(y, half_h, k2));
  const GeodesicState k4 = plainRhs(plainAxpy(y, h, k3));
  GeodesicState sum;
  for (std::size_t i = 0; i < 4; ++i) {
    sum.q[i] = (k1.q[i] + 2.0 * k2.q[i]) + (2.0 * k3.q[i] + k4.q[i]);
    sum.v[i] = (k1.v[i] + 2.0 * k2.v[i]) + (2.0 * k3.v[i] + k4.v[i]);
  }
  return plainAxpy(y, h / 6.0, sum);
}

// Odeint's state: q then v, eight numbers, in a fixed array (its fastest
// form here) or in the std::vector of its tutorials.
using OdeState = std::array<double, 8>;
using OdeVectorState = std::vector<double>;
// Odeint's system signature with time ignored; slots 0–3 hold q and 4–7 hold v, the layout toOde
// produces.
template <class State>
void odeRhs(const State& x, State& dxdt, double) {
  const double k = -(((x[4] * x[4] + x[5] * x[5]) + x[6] * x[6]) + x[7] * x[7]);
  for (std::size_t i = 0; i < 4; ++i) {
    dxdt[i] = x[4 + i];
    dxdt[4 + i] = k * x[i];
  }
}
OdeState toOde(const GeodesicState& s) { return {s.q[0], s.q[1], s.q[2], s.q[3], s.v[0], s.v[1], s.v[2], s.v[3]}; }

const auto quorStep = [](const GeodesicState& y) { return quor::rk4Step(quor::freeGeodesicRhs, 0.0, y, step); };
const auto plainStep = [](const GeodesicState& y) { return baselineStep(y, step); };
// Each stepper lives at namespace scope and is reused by every call, the trajectory benchmarks
// included.
odeint::runge_kutta4<OdeState> stepper;
odeint::runge_kutta4<OdeVectorState> vector_stepper;
const auto odeStep = [](const GeodesicState& y) {
  OdeState x = toOde(y);
  stepper.do_step(odeRhs<OdeState>, x, 0.0, step);
  return x;
};
// Shared so that each step assigns eight numbers into existing storage instead of building a new
// vector.
OdeVectorState vector_state(8);
const auto odeVectorStep = [](const GeodesicState& y) {
  const OdeState x = toOde(y);
  vector_state.assign(x.begin(), x.end());
  vector_stepper.do_step(odeRhs<OdeVectorState>, vector_state, 0.0, step);
  // Only the last component, v[3], is handed back.
  return vector_state.back();
};

// Registered at static initialisation with the same state maker and steps as the first comparison
// below.
const bool checks[] = {
    bench::addBitCheck("rk4Step = baseline", makeState, quorStep, plainStep),
};

// Each comparison times quor's step against one peer on states from makeState.
const bool timed[] = {
    bench::compare("rk4Step", "baseline", makeState, quorStep, plainStep),
    bench::compare("rk4Step", "Odeint", makeState, quorStep, odeStep),
    bench::compare("rk4Step", "Odeint-vector", makeState, quorStep, odeVectorStep),
};

// Whole trajectories of n steps over [0, 1], every state kept: quor fills
// the array it allocates; the baseline and Odeint fill one allocated the same
// way.
const GeodesicState start = GeodesicState::fromHomVec4({1, 0, 0, 0}, {0, 1, 0, 0});

// rk4Integrate allocates the n + 1 states itself; freeing inside the loop puts one allocation and
// free in every timed iteration, as in the other three variants.
void integrateQuor(benchmark::State& s) {
  const auto n = static_cast<std::uint32_t>(s.range(0));
  const quor::Allocator heap = quor::heapAllocator();
  for (auto _ : s) {
    auto trajectory = quor::rk4Integrate(quor::freeGeodesicRhs, 0.0, 1.0, start, n, heap);
    benchmark::DoNotOptimize(trajectory.value().back());
    heap.free(trajectory.value());
  }
}

void integrateBaseline(benchmark::State& s) {
  const auto n = static_cast<std::uint32_t>(s.range(0));
  const quor::Allocator heap = quor::heapAllocator();
  for (auto _ : s) {
    // One slot for the start and one per step: n = 100 gives 101 states.
    const std::span<GeodesicState> trajectory = heap.alloc<GeodesicState>(n + 1).value();
    trajectory[0] = start;
    // n steps of 1/n cover [0, 1]; n = 10000 gives h = 1e-4.
    const double h = 1.0 / n;
    for (std::size_t i = 1; i <= n; ++i) trajectory[i] = baselineStep(trajectory[i - 1], h);
    benchmark::DoNotOptimize(trajectory.back());
    heap.free(trajectory);
  }
}

void integrateOdeint(benchmark::State& s) {
  const auto n = static_cast<std::uint32_t>(s.range(0));
  const quor::Allocator heap = quor::heapAllocator();
  for (auto _ : s) {
    const std::span<OdeState> trajectory = heap.alloc<OdeState>(n + 1).value();
    OdeState x = toOde(start);
    std::size_t k = 0;
    // integrate_n_steps calls the observer once at the start and after each of the n steps, so k
    // runs from 0 to n and fills all n + 1 slots.
    odeint::integrate_n_steps(stepper, odeRhs<OdeState>, x, 0.0, 1.0 / n, n,
                              [&](const OdeState& state, double) { trajectory[k++] = state; });
    benchmark::DoNotOptimize(trajectory.back());
    heap.free(trajectory);
  }
}

void integrateOdeintVector(benchmark::State& s) {
  const auto n = static_cast<std::uint32_t>(s.range(0));
  const quor::Allocator heap = quor::heapAllocator();
  for (auto _ : s) {
    const std::span<OdeState> trajectory = heap.alloc<OdeState>(n + 1).value();
    const OdeState first = toOde(start);
    // Built fresh each iteration, so its allocation is timed too.
    OdeVectorState x(first.begin(), first.end());
    std::size_t k = 0;
    odeint::integrate_n_steps(
        vector_stepper, odeRhs<OdeVectorState>, x, 0.0, 1.0 / n, n,
        [&](const OdeVectorState& state, double) { std::copy(state.begin(), state.end(), trajectory[k++].begin()); });
    benchmark::DoNotOptimize(trajectory.back());
    heap.free(trajectory);
  }
}

/// The baseline integrates exactly as rk4Integrate does (time only feeds the
/// right-hand side, which ignores it), so the end states agree bit for bit.
bool sameTrajectoryEnd() {
  const quor::Allocator heap = quor::heapAllocator();
  // One step, a step of 1/7 that binary cannot hold exactly, and a thousand steps.
  for (std::uint32_t n : {1u, 7u, 1000u}) {
    auto trajectory = quor::rk4Integrate(quor::freeGeodesicRhs, 0.0, 1.0, start, n, heap);
    GeodesicState y = start;
    for (std::uint32_t i = 0; i < n; ++i) y = baselineStep(y, 1.0 / n);
    const bool same = bench::sameBytes(trajectory.value().back(), y);
    heap.free(trajectory.value());
    // Returns at the first mismatch, after the trajectory is freed.
    if (!same) return false;
  }
  return true;
}
// The comma expression appends the check during static initialisation and yields true.
const bool trajectory_check = (bench::bitChecks().push_back({"rk4Integrate = baseline", sameTrajectoryEnd}), true);

// Arguments are step counts n.
BENCHMARK(integrateQuor)->Name("rk4Integrate/quor")->Arg(100)->Arg(10000)->Arg(100000);
BENCHMARK(integrateBaseline)->Name("rk4Integrate/baseline")->Arg(100)->Arg(10000)->Arg(100000);
BENCHMARK(integrateOdeint)->Name("rk4Integrate/Odeint")->Arg(100)->Arg(10000)->Arg(100000);
BENCHMARK(integrateOdeintVector)->Name("rk4Integrate/Odeint-vector")->Arg(100)->Arg(10000)->Arg(100000);

}  // namespace
