// Two implementations of one operation timed in the same iterations, so that
// load that comes and goes on a shared machine falls on both sides of their
// ratio alike.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace bench {

/// The median of values (reordered); 0 for none.
inline double median(std::vector<double>& values) {
  if (values.empty()) return 0.0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

/// Each iteration times `batches` passes of independent calls over the inputs
/// on each side, one right after the other (which side first alternates), and
/// keeps the ratio of the two times. A burst of load lasts far longer than an
/// iteration, so it falls on both sides of a ratio alike. Reported: ratio,
/// the median of the iterations' ratios, and ours_ns and other_ns, the median
/// times per call.
template <class Input, class Ours, class Other>
void timeAgainst(benchmark::State& state, const std::vector<Input>& inputs, int batches, Ours ours, Other other) {
  const auto timed = [&](auto fn) {
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < batches; ++b) {
      for (const Input& input : inputs) benchmark::DoNotOptimize(fn(input));
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  };
  std::vector<double> ours_ns;
  std::vector<double> other_ns;
  std::vector<double> ratios;
  bool ours_first = true;
  for (auto _ : state) {
    double a = 0.0;
    double b = 0.0;
    if (ours_first) {
      a = timed(ours);
      b = timed(other);
    } else {
      b = timed(other);
      a = timed(ours);
    }
    ours_first = !ours_first;
    ours_ns.push_back(a);
    other_ns.push_back(b);
    ratios.push_back(a / b);
  }
  const double calls = static_cast<double>(batches) * static_cast<double>(inputs.size());
  state.counters["ours_ns"] = median(ours_ns) / calls;
  state.counters["other_ns"] = median(other_ns) / calls;
  state.counters["ratio"] = median(ratios);
}

}  // namespace bench
