// A protocol server whose 64 cases each spin for 20 ms of CPU time: the load
// on which running cases on two servers must pay off.
#include <array>
#include <ctime>
#include <string>

#include "test_runner.hpp"

namespace {

constexpr std::size_t case_count = 64;
constexpr double spin_seconds = 0.020;

double cpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

quor::Status spins() {
  const double until = cpuSeconds() + spin_seconds;
  volatile double sink = 1;
  while (cpuSeconds() < until) {
    for (int i = 0; i < 1000; ++i) sink = sink * 1.0000001 + 1e-9;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  static std::array<std::string, case_count> names;
  static std::array<quor::runner::TestFn, case_count> cases;
  for (std::size_t i = 0; i < case_count; ++i) {
    names[i] = "cpu.test.spin " + std::to_string(i);
    cases[i] = {names[i], &spins};
  }
  quor::runner::posixCallMainAndExit(argc, argv, cases);
}
