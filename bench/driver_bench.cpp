// The client's costs, each beside its baseline in the same run:
// - per case: quor_driver -j1 --repeat 400 over quor_test's 50 cases (start-up
//   amortised over 20000 runs) against one run_test round trip made directly
//   over the protocol to quor_test, cycling through the same cases; and the
//   start-up alone, to tell the two parts of the first apart;
// - parallelism: 64 cases of 20 ms CPU each on one server and on two.
// Goals: per case within 1.5x the round trip; -j2 within 0.6x of -j1.
//
// The per-case pair runs with the benchmark and its children held to one
// CPU. Free to move, a client and its server land now on one CPU, now on two,
// and on a virtual machine a wake-up across CPUs costs 10-40 us against 3 us
// on one: which placement a run gets swamps what the client itself costs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

/// Runs a program to its end with all three standard streams on /dev/null;
/// answers its exit status.
int runQuietly(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// Holds this process, and the children it starts meanwhile, to the CPU it
/// runs on.
class OnOneCpu {
 public:
  OnOneCpu() {
    ::sched_getaffinity(0, sizeof before_, &before_);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(::sched_getcpu(), &one);
    ::sched_setaffinity(0, sizeof one, &one);
  }
  ~OnOneCpu() { ::sched_setaffinity(0, sizeof before_, &before_); }
  OnOneCpu(const OnOneCpu&) = delete;
  OnOneCpu& operator=(const OnOneCpu&) = delete;

 private:
  cpu_set_t before_;
};

constexpr std::uint32_t quor_test_cases = 50;
constexpr std::uint32_t repeat = 400;

void BM_RunTestRoundTrip(benchmark::State& state) {
  const OnOneCpu pinned;
  std::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string path = QUOR_BENCH_QUOR_TEST, listen = "--listen=-";
  char* argv[] = {path.data(), listen.data(), nullptr};
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  auto readAll = [&](std::uint8_t* to, std::size_t n) {
    while (n > 0) {
      const ssize_t got = ::read(out[0], to, n);
      if (got <= 0) return false;
      to += got;
      n -= static_cast<std::size_t>(got);
    }
    return true;
  };
  std::array<std::uint8_t, 16> answer{};
  if (!readAll(answer.data(), 14)) state.SkipWithError("no version message");
  std::uint32_t index = 0;
  for (auto _ : state) {
    const std::array<std::uint8_t, 12> request{5, 0, 0, 0, 4, 0, 0, 0, static_cast<std::uint8_t>(index), 0, 0, 0};
    if (::write(in[1], request.data(), request.size()) != 12 || !readAll(answer.data(), 16) || answer[8] != index) {
      state.SkipWithError("bad round trip");
      break;
    }
    index = (index + 1) % quor_test_cases;
  }
  ::close(in[1]);
  ::close(out[0]);
  ::waitpid(pid, nullptr, 0);
  state.counters["per_case"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DriverPerCase(benchmark::State& state) {
  const OnOneCpu pinned;
  for (auto _ : state) {
    if (runQuietly({QUOR_BENCH_DRIVER, "-j1", "--repeat", std::to_string(repeat), "--", QUOR_BENCH_QUOR_TEST}) != 0) {
      state.SkipWithError("the driver run failed");
      break;
    }
  }
  state.counters["per_case"] = benchmark::Counter(static_cast<double>(state.iterations() * quor_test_cases * repeat),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// What BM_DriverPerCase spreads over its 20000 runs: starting the client and
// a server, the handshake and the metadata, one case, the exit.
void BM_DriverStartUp(benchmark::State& state) {
  const OnOneCpu pinned;
  for (auto _ : state) {
    if (runQuietly({QUOR_BENCH_DRIVER, "-j1", "--filter", "Damping force", "--", QUOR_BENCH_QUOR_TEST}) != 0) {
      state.SkipWithError("the driver run failed");
      break;
    }
  }
}

void BM_DriverCpuFixture(benchmark::State& state) {
  const std::string jobs = "-j" + std::to_string(state.range(0));
  for (auto _ : state) {
    if (runQuietly({QUOR_BENCH_DRIVER, jobs, "--", QUOR_BENCH_CPU_FIXTURE}) != 0) {
      state.SkipWithError("the driver run failed");
      break;
    }
  }
}

// Wall-clock time throughout: the client spends its time waiting.
BENCHMARK(BM_RunTestRoundTrip)->UseRealTime();
BENCHMARK(BM_DriverPerCase)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DriverStartUp)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DriverCpuFixture)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
