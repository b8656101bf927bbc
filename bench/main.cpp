// Runs every bit check first: a benchmark of code that gives other bits than
// quor measures nothing, so any mismatch fails the run before timing starts.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "harness.hpp"

namespace bench {
std::vector<BitCheck>& bitChecks() {
  static std::vector<BitCheck> checks;
  return checks;
}
}  // namespace bench

int main(int argc, char** argv) {
  int mismatches = 0;
  for (const bench::BitCheck& check : bench::bitChecks()) {
    const bool same = check.run();
    std::fprintf(stderr, "bits %s: %s\n", same ? "same" : "DIFFER", check.name.c_str());
    if (!same) ++mismatches;
  }
  if (mismatches != 0) {
    std::fprintf(stderr, "%d bit check(s) failed\n", mismatches);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
