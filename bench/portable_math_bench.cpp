// quor's correctly rounded functions against the C library's, in one run: each
// function on 4,096 random inputs of its usual range, and a step of 1,000
// bodies under gravity with the library built both ways.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "libm_baseline_world.hpp"
#include "quor/portable_math.hpp"
#include "thousand_bodies.hpp"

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

template <double (*F)(double)>
void unary(benchmark::State& state, const Inputs& in) {
  for (auto _ : state)
    for (double x : in.x) benchmark::DoNotOptimize(F(x));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(in.x.size()));
}

template <double (*F)(double, double)>
void binary(benchmark::State& state) {
  for (auto _ : state)
    for (std::size_t i = 0; i < powers.x.size(); ++i) benchmark::DoNotOptimize(F(powers.x[i], powers.y[i]));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(powers.x.size()));
}

double libcCos(double x) { return std::cos(x); }
double libcSin(double x) { return std::sin(x); }
double libcAcos(double x) { return std::acos(x); }
double libcPow(double x, double y) { return std::pow(x, y); }

void BM_Cos_Libc(benchmark::State& s) { unary<libcCos>(s, trig); }
void BM_Cos_Portable(benchmark::State& s) { unary<quor::portable::cos>(s, trig); }
void BM_Sin_Libc(benchmark::State& s) { unary<libcSin>(s, trig); }
void BM_Sin_Portable(benchmark::State& s) { unary<quor::portable::sin>(s, trig); }
void BM_Acos_Libc(benchmark::State& s) { unary<libcAcos>(s, unit); }
void BM_Acos_Portable(benchmark::State& s) { unary<quor::portable::acos>(s, unit); }
void BM_Pow_Libc(benchmark::State& s) { binary<libcPow>(s); }
void BM_Pow_Portable(benchmark::State& s) { binary<quor::portable::pow>(s); }
BENCHMARK(BM_Cos_Libc);
BENCHMARK(BM_Cos_Portable);
BENCHMARK(BM_Sin_Libc);
BENCHMARK(BM_Sin_Portable);
BENCHMARK(BM_Acos_Libc);
BENCHMARK(BM_Acos_Portable);
BENCHMARK(BM_Pow_Libc);
BENCHMARK(BM_Pow_Portable);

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
