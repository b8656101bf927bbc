// The executable under process and memory limits, set in the child before
// exec as a shared build host or a CI container sets them: every run either
// completes as it would without them or stops through the panic, saying what
// it could not get. Nothing ends in std::terminate.
#include <signal.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "subprocess.hpp"

namespace quor::test {
namespace {

std::string tailOf(const std::string& text, std::size_t n) {
  return text.size() > n ? text.substr(text.size() - n) : text;
}

struct TerminalRow {
  const char* fixture;  // nullptr: the product executable
  Limits limits;
  const char* summary;
  int exit_code;
};
void PrintTo(const TerminalRow& row, std::ostream* os) {
  *os << (row.fixture != nullptr ? row.fixture : "quor_test") << (row.limits.processes ? ", no thread" : ", 12 MiB");
}

class DisplayThreadRefused : public ::testing::TestWithParam<TerminalRow> {};

// The display's thread cannot be had, under a process limit or an address
// space too small for its stack: the run goes on without it, and its summary
// and status are those of a run with standard error in a file.
TEST_P(DisplayThreadRefused, TerminalRunStillRunsEveryCase) {
  const TerminalRow& row = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  if (row.limits.address_space) GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
  const std::vector<std::string> args{row.fixture != nullptr ? QUOR_FIXTURE_PATH : QUOR_TEST_PATH};
  // LeakSanitizer would need a thread of its own at exit.
  const std::vector<std::string> env{std::string("QUOR_FIXTURE=") + (row.fixture != nullptr ? row.fixture : ""),
                                     "ASAN_OPTIONS=detect_leaks=0"};
  const Outcome to_file = runLimited(args, {}, {}, env);
  const Outcome limited = runOnTerminal(args, env, row.limits);
  EXPECT_EQ(to_file.exit_code, row.exit_code) << to_file.err;
  EXPECT_EQ(tailOf(to_file.err, std::string(row.summary).size()), row.summary);
  EXPECT_EQ(limited.exit_code, row.exit_code) << limited.err;
  EXPECT_EQ(limited.err.find("terminate called"), std::string::npos) << limited.err;
  // The terminal turns each line break into "\r\n".
  const std::string summary = std::regex_replace(row.summary, std::regex("\n"), "\r\n");
  EXPECT_EQ(tailOf(limited.err, summary.size()), summary) << limited.err;
}

const Limits no_process{.address_space = {}, .processes = 0};
// Room for the process, not for a thread stack of the 16 MiB it asks for.
const Limits twelve_mib{.address_space = 12 << 20, .processes = {}};

INSTANTIATE_TEST_SUITE_P(
    ProcessAndMemoryLimits, DisplayThreadRefused,
    ::testing::Values(TerminalRow{nullptr, no_process, "All 50 tests passed.\n", 0},
                      TerminalRow{nullptr, twelve_mib, "All 50 tests passed.\n", 0},
                      TerminalRow{"fail_approx", no_process, "2 passed; 0 skipped; 1 failed.\n", 1},
                      TerminalRow{"leak", no_process,
                                  "All 3 tests passed.\n2 errors were logged.\n1 tests leaked memory.\n", 1}));

enum class Ending { loader_refused, panicked, completed, other };

struct Mode {
  const char* name;
  const char* test_name;
  /// How the panic line goes on: what could not be had, or in driver mode
  /// the failure its protocol names for memory that cannot be had.
  const char* stop_message;
  Outcome (*launch)(rlim_t address_space);
  bool (*completed)(const Outcome&);
};

const std::string all_passed = "All 50 tests passed.";

// The driver asks for the metadata, runs case 0 and says exit.
const std::string driver_input(
    "\x04\0\0\0\0\0\0\0"
    "\x05\0\0\0\x04\0\0\0\0\0\0\0"
    "\0\0\0\0\0\0\0\0",
    28);
const std::string version_message(
    "\0\0\0\0\x06\0\0\0"
    "0.13.0",
    14);
const std::string case_0_passed("\x04\0\0\0\x08\0\0\0\0\0\0\0\0\0\0\0", 16);

const Mode modes[] = {
    {"standard error to a file", "File", "out of memory: could not get [0-9]+ bytes",
     [](rlim_t bytes) { return runLimited({QUOR_TEST_PATH}, {.address_space = bytes, .processes = {}}); },
     [](const Outcome& o) { return o.exit_code == 0 && tailOf(o.err, all_passed.size() + 1) == all_passed + "\n"; }},
    {"driver mode", "Driver", "internal test runner failure",
     [](rlim_t bytes) {
       return runLimited({QUOR_TEST_PATH, "--listen=-"}, {.address_space = bytes, .processes = {}}, driver_input);
     },
     [](const Outcome& o) {
       return o.exit_code == 0 && o.out.rfind(version_message, 0) == 0 &&
              tailOf(o.out, case_0_passed.size()) == case_0_passed && o.err.empty();
     }},
};

void PrintTo(const Mode& mode, std::ostream* os) { *os << mode.name; }

// Whether the process was refused before any of its own code ran: by the
// dynamic loader ("error while loading shared libraries", "cannot allocate TLS
// data structures", status 127), or, silently by SIGSEGV, by the kernel that
// cannot map the executable or by the C library's start-up in a static
// executable, which has no way to report its failure.
bool refusedAtStart(const Outcome& o) {
  if (!o.out.empty() || o.err.find(" panic: ") != std::string::npos) return false;
  return o.exit_code == 127 || (o.term_signal == SIGSEGV && o.err.empty());
}

Ending endingOf(const Mode& mode, const Outcome& o) {
  const std::regex panic_line(std::string("(^|\n)thread [0-9]+ panic: ") + mode.stop_message + "\n");
  if (refusedAtStart(o)) return Ending::loader_refused;
  if (mode.completed(o)) return Ending::completed;
  if (o.term_signal == SIGABRT && std::regex_search(o.err, panic_line) &&
      o.err.find("terminate called") == std::string::npos) {
    return Ending::panicked;
  }
  return Ending::other;
}

constexpr rlim_t page = 4096;

class MemoryLimit : public ::testing::TestWithParam<Mode> {};

// From the smallest address space in which the loader can start the process
// up to the first in which the run completes, page by page: the start-up
// allocations fail one after another on the way, and each must end in the
// panic. A static executable (no loader: the self-checking executable outside
// the sanitizer and portable-math builds) has no such limits: the whole run
// needs no more memory than the C library's own start-up.
TEST_P(MemoryLimit, ExhaustionAtStartIsAPanicNeverATerminate) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here leaves";
#endif
  const Mode& mode = GetParam();
  // 1 MiB is too little to map the executable, 64 MiB is plenty for
  // everything.
  rlim_t refused = 256 * page;
  rlim_t started = 16384 * page;
  ASSERT_EQ(endingOf(mode, mode.launch(refused)), Ending::loader_refused);
  ASSERT_EQ(endingOf(mode, mode.launch(started)), Ending::completed);
  bool by_loader = false;  // the last refusal came from the dynamic loader
  while (started - refused > page) {
    const rlim_t middle = (refused + started) / 2 / page * page;
    const Outcome o = mode.launch(middle);
    if (endingOf(mode, o) == Ending::loader_refused) {
      refused = middle;
      by_loader = o.exit_code == 127;
    } else {
      started = middle;
    }
  }

  int panics = 0;
  for (rlim_t bytes = started;; bytes += page) {
    ASSERT_LT(bytes, started + 4096 * page) << "no complete run within 16 MiB above the loader's needs";
    const Outcome o = mode.launch(bytes);
    const Ending ending = endingOf(mode, o);
    ASSERT_NE(ending, Ending::other) << bytes << " bytes; signal " << o.term_signal << ", status " << o.exit_code
                                     << "\n"
                                     << o.err;
    if (ending == Ending::completed) break;
    panics += ending == Ending::panicked;
  }
  if (by_loader) {
    EXPECT_GT(panics, 0) << "no limit between the loader's needs and a complete run left the start-up short";
  }
}

INSTANTIATE_TEST_SUITE_P(QuorTest, MemoryLimit, ::testing::ValuesIn(modes),
                         [](const auto& info) { return std::string(info.param.test_name); });

}  // namespace
}  // namespace quor::test
