// What every library benchmark shares: random inputs, a loop that times quor
// and its same-order straight-line baseline or a peer library in turn over
// them, and the bit checks that must pass before anything is timed.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "quor/body.hpp"
#include "quor/hom_vec4.hpp"
#include "quor/pgl4.hpp"
#include "time_against.hpp"

namespace bench {

/// Inputs cycled through by every timed loop: enough to defeat constant
/// folding, few enough to stay in the first-level cache.
inline constexpr std::size_t input_count = 64;
/// Random inputs compared bit for bit before the run.
inline constexpr std::size_t check_count = 100000;

class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine_); }
  quor::HomVec4 vec() { return {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)}; }
  quor::HomVec4 unit() { return vec().normalize(); }
  /// A vector at most `spread` away from p, per component: for contacts.
  quor::HomVec4 near(quor::HomVec4 p, double spread) {
    return quor::HomVec4{p.x + uniform(-spread, spread), p.y + uniform(-spread, spread), p.z + uniform(-spread, spread),
                         p.w + uniform(-spread, spread)}
        .normalize();
  }
  quor::PGL4 matrix() {
    quor::PGL4 m;
    for (double& d : m.data) d = uniform(-2, 2);
    return m;
  }
  quor::QuorBody body() {
    quor::QuorBody b = quor::QuorBody::init(unit(), vec(), uniform(0.5, 2.0));
    b.force_accum = vec();
    return b;
  }

 private:
  std::mt19937_64 engine_;
};

/// The same bytes: the same bits for every double, signed zeros and NaN
/// payloads included. Only for records without padding.
template <class T>
bool sameBytes(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T>);
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

/// A named comparison of quor against a baseline or peer; true when every
/// random input gave the same bits.
struct BitCheck {
  std::string name;
  std::function<bool()> run;
};
std::vector<BitCheck>& bitChecks();

/// Registers a check at start-up: `make(random)` draws one input, and `quor`
/// and `other` must give the same bytes for each of check_count inputs.
template <class Make, class Quor, class Other>
bool addBitCheck(std::string name, Make make, Quor quor, Other other) {
  bitChecks().push_back({std::move(name), [=] {
                           Random random(0x5eed);
                           for (std::size_t i = 0; i < check_count; ++i) {
                             const auto input = make(random);
                             if (!sameBytes(quor(input), other(input))) return false;
                           }
                           return true;
                         }});
  return true;
}

/// Registers "operation/quor-vs-other": quor against `other` on input_count
/// inputs drawn by make, 16 batches a side per iteration (timeAgainst).
template <class Make, class Quor, class Other>
bool compare(const std::string& operation, const std::string& other_name, Make make, Quor quor, Other other) {
  benchmark::RegisterBenchmark((operation + "/quor-vs-" + other_name).c_str(), [=](benchmark::State& state) {
    Random random(42);
    std::vector<decltype(make(random))> inputs;
    for (std::size_t i = 0; i < input_count; ++i) inputs.push_back(make(random));
    timeAgainst(state, inputs, 16, quor, other);
  });
  return true;
}

/// A function as a callable the compiler sees through, so that it is timed
/// inlined, as the lambdas beside it are, and not through a pointer.
#define INLINED(function) [](const auto& input) { return function(input); }

}  // namespace bench
