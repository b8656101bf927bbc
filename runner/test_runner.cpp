/*
 * Runs a registry of test cases either as a server over standard input and output, when given
 * "--listen=-", or directly on the terminal, reporting each case on standard error.
 * posixCallMainAndExit prepares the process (stack limit and panic, fatal-signal and SIGPIPE
 * handlers) before runMain, which copies the arguments into the fixed scratch allocator and picks
 * the mode. In terminal mode each case runs with the case allocator reset, the log level at warn
 * and its own progress child, and ends in OK, SKIP or FAIL. The counts form a summary, and any
 * failure, logged error or leak exits with status 1.
 */
#include "test_runner.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "case_run.hpp"
#include "fixed_buffer.hpp"
#include "log.hpp"
#include "platform/progress.hpp"
#include "platform/startup.hpp"
#include "platform/stderr.hpp"
#include "quor/panic.hpp"
#include "server.hpp"

namespace quor::runner {

// The handlers go in before any case runs, so a panic or fault inside one is reported with its
// trace; status 0 is reached only when runMain returns.
void posixCallMainAndExit(int argc, char** argv, Registry registry) {
  platform::raiseStackLimit();
  platform::installPanicHandler();
  platform::installFatalSignalHandler();
  platform::installNoopSigpipeHandler();
  runMain(argc, argv, registry);
  std::exit(0);
}

void runMain(int argc, char** argv, Registry registry) {
  // Every argument is copied into the fixed scratch area first; the driver
  // mode's receive buffer later grows in what is left of it.
  const Allocator scratch = fba.allocator();
  const auto args = scratch.alloc<std::string_view>(static_cast<std::size_t>(argc));
  if (args.failed()) panic("unable to parse command line args");
  for (int i = 0; i < argc; ++i) {
    const std::size_t len = std::strlen(argv[i]);
    const auto copy = scratch.alloc<char>(len);
    if (copy.failed()) panic("unable to parse command line args");
    std::memcpy(copy.value().data(), argv[i], len);
    args.value()[static_cast<std::size_t>(i)] = {copy.value().data(), len};
  }

  bool listen = false;
  // Every argument after the program name must be exactly "--listen=-"; any other panics, and a
  // repeat only sets listen again.
  for (std::size_t i = 1; i < args.value().size(); ++i) {
    if (args.value()[i] != "--listen=-") panic("unrecognized command line argument");
    listen = true;
  }
  if (listen) {
    if (mainServer(registry).failed()) panic("internal test runner failure");
    return;
  }
  mainTerminal(registry);
}

namespace {

// For example caseLine(3, 10, "parse") gives "3/10 parse...".
std::string caseLine(std::size_t index, std::size_t total, std::string_view name) {
  return std::to_string(index) + "/" + std::to_string(total) + " " + std::string(name) + "...";
}

}  // namespace

void mainTerminal(Registry registry) {
  const std::uint64_t n = registry.size();
  platform::progress::start("Test", n);
  const bool have_tty = platform::stderrIsTerminal();

  std::uint64_t ok_count = 0;
  std::uint64_t skip_count = 0;
  std::uint64_t fail_count = 0;
  std::uint64_t leaks = 0;

  for (std::size_t i = 0; i < registry.size(); ++i) {
    const TestFn& test = registry[i];
    resetCaseAllocator();
    testing::log_level = testing::LogLevel::warn;
    platform::progress::startChild(test.name);
    const std::string prefix = caseLine(i + 1, registry.size(), test.name);
    // Without a terminal the prefix goes out now and the result word finishes that line later;
    // with one, the progress display shows the case and the prefix is written only with SKIP or
    // FAIL.
    if (!have_tty) platform::writeStderr(prefix);

    const Status result = callCase(test);
    if (!result.failed()) {
      ++ok_count;
      platform::progress::endChild();
      // Sent with the next line: half the system calls of a passing run.
      if (!have_tty) platform::writeStderrBeforeNext("OK\n");
    } else if (result.error() == testing::SkipCase) {
      ++skip_count;
      platform::writeStderr(have_tty ? prefix + "SKIP\n" : std::string("SKIP\n"));
      platform::progress::endChild();
    } else {
      ++fail_count;
      {
        // The lock spans both the FAIL line and the error trace, so no other writer lands between
        // them; it is released before endChild.
        platform::StderrLock out;
        const std::string tail = "FAIL (" + std::string(result.error().name) + ")\n";
        out.write(have_tty ? prefix + tail : tail);
        writeCaseErrorTrace(out);
      }
      platform::progress::endChild();
    }
    if (finishCaseAllocator()) ++leaks;
  }
  platform::progress::end();

  std::string summary;
  // With 10 cases, 8 passing, 1 skipped and 1 failed, this gives "8 passed; 1 skipped; 1 failed.";
  // a skip alone also rules out the "All" line.
  if (ok_count == n) {
    summary = "All " + std::to_string(ok_count) + " tests passed.\n";
  } else {
    summary = std::to_string(ok_count) + " passed; " + std::to_string(skip_count) + " skipped; " +
              std::to_string(fail_count) + " failed.\n";
  }
  if (log_err_count != 0) summary += std::to_string(log_err_count) + " errors were logged.\n";
  if (leaks != 0) summary += std::to_string(leaks) + " tests leaked memory.\n";
  platform::writeStderr(summary);

  // Skips alone never make the exit status 1.
  if (leaks != 0 || log_err_count != 0 || fail_count != 0) std::exit(1);
}

}  // namespace quor::runner
