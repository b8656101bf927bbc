// Saving and loading a snapshot against copying the same bytes and computing
// the world's digest, for 10^4 and 10^5 bodies: bench/snapshot_ratios.sh.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "quor/snapshot.hpp"

namespace {

using namespace quor;

// Seed 7 makes every benchmark and argument see the same world: coordinates in [−0.5, 0.5),
// velocities with w = 0, masses in [0.5, 1.5), and every hundredth body (k = 0, 100, …) given true
// for add's second argument.
QuorWorld world(std::int64_t n) {
  QuorWorld w({.G = 1e-3, .damping = 0.01, .contact_threshold = 0.01});
  std::mt19937_64 rng(7);
  // The top 53 bits times 2^−53 give [0, 1); subtracting 0.5 centres it.
  const auto unit = [&rng] { return static_cast<double>(rng() >> 11) * 0x1p-53 - 0.5; };
  for (std::int64_t k = 0; k < n; ++k) {
    const HomVec4 p{unit(), unit(), unit(), unit()}, v{unit(), unit(), unit(), 0};
    w.add(QuorBody::init(p, v, 1.0 + unit()), k % 100 == 0);
  }
  return w;
}

void BM_Save(benchmark::State& state) {
  const QuorWorld w = world(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(saveSnapshot(w));
}

void BM_Load(benchmark::State& state) {
  // Saved once outside the loop, so only loading is timed; every iteration loads into the same
  // world.
  const std::vector<std::uint8_t> bytes = saveSnapshot(world(state.range(0)));
  QuorWorld into;
  for (auto _ : state) {
    // A failed load marks the benchmark as errored instead of timing a partial load.
    if (!loadSnapshot(bytes, into).ok()) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(into.bodies().data());
  }
}

// The baseline: the snapshot's bytes copied into a new buffer, and the
// world's digest.
void BM_CopyAndDigest(benchmark::State& state) {
  const QuorWorld w = world(state.range(0));
  // World and bytes are built before timing; each iteration times a fresh allocation, the copy and
  // the digest.
  const std::vector<std::uint8_t> bytes = saveSnapshot(w);
  for (auto _ : state) {
    std::vector<std::uint8_t> copy(bytes.size());
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::DoNotOptimize(worldDigest(w));
  }
}

BENCHMARK(BM_Save)->ArgName("bodies")->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Load)->ArgName("bodies")->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyAndDigest)->ArgName("bodies")->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
