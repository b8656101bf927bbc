// quor's correctly rounded functions against the C library's, in one run: each
// function on 4,096 random inputs of its usual range, and a step of 1,000
// bodies under gravity with the library built both ways. bench/ratios.py
// prints the ratios.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "libm_baseline_world.hpp"
#include "quor/portable_math.hpp"
#include "thousand_bodies.hpp"
#include "time_against.hpp"

namespace {

struct Inputs {
  std::vector<double> x;
  std::vector<double> y;
  Inputs(double x_lo, double x_hi, double y_lo, double y_hi) {
    std::uint64_t state = 2026;
    const auto next = [&state](double lo, double hi) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      return lo + (hi - lo) * (static_cast<double>(state >> 11) * 0x1p-53);
    };
    for (int i = 0; i < 4096; ++i) {
      x.push_back(next(x_lo, x_hi));
      y.push_back(next(y_lo, y_hi));
    }
  }
};

const Inputs trig(-6.3, 6.3, 0, 0);
const Inputs unit(-1, 1, 0, 0);
const Inputs powers(0, 100, -4, 4);

struct Pair {
  double x;
  double y;
};
std::vector<Pair> pairsOf(const Inputs& in) {
  std::vector<Pair> pairs;
  for (std::size_t i = 0; i < in.x.size(); ++i) pairs.push_back({in.x[i], in.y[i]});
  return pairs;
}

// Each function against glibc's in the same iterations (time_against.hpp),
// over all 4,096 inputs a pass: too many for the branch predictor to learn.
const bool timed = [] {
  const auto unary = [](const char* name, const Inputs& in, auto portable, auto libc) {
    benchmark::RegisterBenchmark((std::string(name) + "/portable-vs-glibc").c_str(), [=, &in](benchmark::State& state) {
      bench::timeAgainst(state, in.x, 1, portable, libc);
    });
  };
  unary(
      "cos", trig, [](double x) { return quor::portable::cos(x); }, [](double x) { return std::cos(x); });
  unary(
      "sin", trig, [](double x) { return quor::portable::sin(x); }, [](double x) { return std::sin(x); });
  unary(
      "acos", unit, [](double x) { return quor::portable::acos(x); }, [](double x) { return std::acos(x); });
  benchmark::RegisterBenchmark("pow/portable-vs-glibc", [](benchmark::State& state) {
    bench::timeAgainst(
        state, pairsOf(powers), 1, [](Pair p) { return quor::portable::pow(p.x, p.y); },
        [](Pair p) { return std::pow(p.x, p.y); });
  });
  return true;
}();

void BM_ThousandBodiesStep_Libc(benchmark::State& state) {
  void* world = libmBaselineWorldNew();
  for (auto _ : state) {
    libmBaselineWorldStep(world);
    benchmark::DoNotOptimize(libmBaselineWorldFirstX(world));
  }
  libmBaselineWorldDelete(world);
}
void BM_ThousandBodiesStep_Portable(benchmark::State& state) {
  quor::bench::ThousandBodies world;
  for (auto _ : state) {
    world.step();
    benchmark::DoNotOptimize(world.firstX());
  }
}
BENCHMARK(BM_ThousandBodiesStep_Libc);
BENCHMARK(BM_ThousandBodiesStep_Portable);

}  // namespace

BENCHMARK_MAIN();
