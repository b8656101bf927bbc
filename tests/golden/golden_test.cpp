// The report of a terminal run, byte for byte, and its exit status, for each
// kind of case outcome; run as a user would, as a separate process.
#include <elf.h>
#include <signal.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "subprocess.hpp"
#include "test_functions.hpp"

namespace quor::test {
namespace {

// QUOR_FIXTURE chooses the fixture's behaviour and is added after the caller's variables. The
// shell prefix reaches run unchanged; the stack-limit test uses it for ulimit commands.
Outcome runFixture(const std::string& which, const std::string& shell_prefix = {}, std::vector<std::string> env = {}) {
  env.push_back("QUOR_FIXTURE=" + which);
  return run({QUOR_FIXTURE_PATH}, env, shell_prefix);
}

// The whole expected standard error of one fixture and the exit status it must end with.
struct Golden {
  const char* fixture;
  const char* err;
  int exit_code;
};

// In "log", every case passes but the exit status is still 1, so one logged error alone fails the
// run. Log lines appear between a case's "..." and its result word.
const Golden exact_reports[] = {
    {"pass",
     "1/3 fixture.test.alpha...OK\n2/3 fixture.test.beta...OK\n3/3 fixture.test.gamma...OK\n"
     "All 3 tests passed.\n",
     0},
    {"skip",
     "1/3 fixture.test.alpha...OK\n2/3 fixture.test.beta...SKIP\n3/3 fixture.test.gamma...OK\n"
     "2 passed; 1 skipped; 0 failed.\n",
     0},
    {"log",
     "1/2 fixture.test.raise...[fixture] (info): info while raised\n[fixture] (err): one error\nOK\n"
     "2/2 fixture.test.reset...[fixture] (warn): warn after reset\nOK\n"
     "All 2 tests passed.\n1 errors were logged.\n",
     1},
};

TEST(TerminalRun, ReportsEachOutcomeExactly) {
  for (const Golden& g : exact_reports) {
    SCOPED_TRACE(g.fixture);
    const Outcome o = runFixture(g.fixture);
    EXPECT_EQ(g.err, o.err);
    // Standard output must stay empty, because the whole report goes to standard error.
    EXPECT_EQ("", o.out);
    EXPECT_EQ(g.exit_code, o.exit_code);
  }
}

// A failed check: its message continues the case's line, the failure name
// follows on its own line, then the error trace, then the run goes on.
TEST(TerminalRun, FailedCheckWritesMessageNameAndTrace) {
  struct Row {
    const char* fixture;
    const char* failure_line;
  };
  const Row rows[] = {
      {"fail_approx",
       "2/3 fixture.test.beta...actual 3e0, not within absolute tolerance 5e-1 of expected 2e0\n"
       "FAIL (TestExpectedApproxEqAbs)\n"},
      {"fail_expect", "2/3 fixture.test.beta...FAIL (TestUnexpectedResult)\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fixture);
    const Outcome o = runFixture(r.fixture);
    const std::string head = std::string("1/3 fixture.test.alpha...OK\n") + r.failure_line;
    const std::string tail = "3/3 fixture.test.gamma...OK\n2 passed; 0 skipped; 1 failed.\n";
    // This is asserted first so that the substr offsets below cannot run past the output. The
    // trace between head and tail differs from build to build, so it is only checked for naming
    // fixture_main.cpp.
    ASSERT_GE(o.err.size(), head.size() + tail.size()) << o.err;
    EXPECT_EQ(head, o.err.substr(0, head.size()));
    EXPECT_EQ(tail, o.err.substr(o.err.size() - tail.size()));
    const std::string trace = o.err.substr(head.size(), o.err.size() - head.size() - tail.size());
    EXPECT_NE(std::string::npos, trace.find("fixture_main.cpp")) << trace;
    EXPECT_EQ(1, o.exit_code);
  }
}

TEST(TerminalRun, LeakedAllocationsAreReportedAfterTheResultLine) {
  const Outcome o = runFixture("leak");
  // The head stops at the hex digits of the first leak record, which comes after beta's OK and
  // before gamma's line.
  const std::string head = "1/3 fixture.test.alpha...OK\n2/3 fixture.test.beta...OK\n[gpa] (err): memory address 0x";
  const std::string tail =
      "3/3 fixture.test.gamma...OK\nAll 3 tests passed.\n2 errors were logged.\n1 tests leaked memory.\n";
  EXPECT_EQ(head, o.err.substr(0, head.size())) << o.err;
  ASSERT_GE(o.err.size(), tail.size());
  EXPECT_EQ(tail, o.err.substr(o.err.size() - tail.size())) << o.err;
  // Exactly two leak records must appear. Together they count as 2 logged errors but as only 1
  // leaking test.
  const std::regex leak("\\[gpa\\] \\(err\\): memory address 0x[0-9a-f]+ leaked: ");
  EXPECT_EQ(2, std::distance(std::sregex_iterator(o.err.begin(), o.err.end(), leak), std::sregex_iterator()));
  EXPECT_EQ(1, o.exit_code);
}

TEST(TerminalRun, DoubleFreeIsLoggedAsAnError) {
  const Outcome o = runFixture("double_free");
  // Reported when the second free happens, inside the case.
  EXPECT_NE(std::string::npos, o.err.find("2/3 fixture.test.beta...[gpa] (err): Double free detected. Allocation: "))
      << o.err;
  const std::string tail = "All 3 tests passed.\n1 errors were logged.\n";
  // std::min keeps the substr offset valid when the output is shorter than tail; the comparison
  // then simply fails.
  EXPECT_EQ(tail, o.err.substr(o.err.size() - std::min(o.err.size(), tail.size()))) << o.err;
  EXPECT_EQ(1, o.exit_code);
}

// A fatal stop inside a case ends the whole run: no result line, no later
// case, no summary.
TEST(TerminalRun, PanicAndCrashEndTheRunWithAbort) {
  struct Row {
    const char* fixture;
    const char* pattern;
  };
  const Row rows[] = {
      {"panic", "2/3 fixture\\.test\\.beta\\.\\.\\.thread [0-9]+ panic: index out of bounds: index 5, len 4\n"},
      {"segv", "2/3 fixture\\.test\\.beta\\.\\.\\.Segmentation fault at address 0x[0-9a-f]+\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fixture);
    const Outcome o = runFixture(r.fixture);
    // find returning 0 means the output begins with these two lines.
    EXPECT_EQ(0u, o.err.find("1/3 fixture.test.alpha...OK\n2/3 fixture.test.beta...")) << o.err;
    EXPECT_TRUE(std::regex_search(o.err, std::regex(r.pattern))) << o.err;
    EXPECT_EQ(std::string::npos, o.err.find("3/3")) << o.err;
    EXPECT_EQ(std::string::npos, o.err.find("passed")) << o.err;
    // A fatal stop ends the process with SIGABRT, not with an exit status.
    EXPECT_EQ(SIGABRT, o.term_signal);
  }
}

// Traces read the same wherever the binary was built: files relative to the
// project's root, functions demangled, after a panic and a fatal signal alike.
TEST(TerminalRun, TracesNameFilesFromTheProjectRootAndFunctionsDemangled) {
  struct Row {
    const char* fixture;
    const char* case_frame;
  };
  const Row rows[] = {
      {"panic",
       "\ntests/golden/fixture_main\\.cpp:[0-9]+: 0x[0-9a-f]+ in \\(anonymous namespace\\)::outOfBounds\\(\\)\n"},
      {"segv", "\ntests/golden/fixture_main\\.cpp:[0-9]+: 0x[0-9a-f]+ in \\(anonymous namespace\\)::segfault\\(\\)\n"},
  };
  // The runner's own frame must show up below the case's frame. No " in _Z" means every name was
  // demangled, and no QUOR_SOURCE_DIR means files are shown relative to the root.
  const std::regex runner_frame(
      "\nrunner/case_run\\.cpp:[0-9]+: 0x[0-9a-f]+ in quor::runner::callCase\\(quor::runner::TestFn const&\\)\n");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fixture);
    const Outcome o = runFixture(r.fixture);
    EXPECT_TRUE(std::regex_search(o.err, std::regex(r.case_frame))) << o.err;
    EXPECT_TRUE(std::regex_search(o.err, runner_frame)) << o.err;
    EXPECT_EQ(std::string::npos, o.err.find(" in _Z")) << o.err;
    EXPECT_EQ(std::string::npos, o.err.find(QUOR_SOURCE_DIR)) << o.err;
  }
}

TEST(ProductBinary, CarriesNoPathOfTheBuilder) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' own records of source locations keep the compiler's paths";
#endif
  // The whole executable is read as bytes and searched for the build's absolute source directory.
  std::ifstream file(QUOR_TEST_PATH, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(std::string::npos, bytes.find(QUOR_SOURCE_DIR));
}

// What a terminal shows once the program has ended: carriage returns, line
// feeds and the erase and cursor-up sequences applied to a grid of lines.
std::vector<std::string> finalScreen(const std::string& bytes) {
  // The screen starts as one empty line, with the cursor at row 0, column 0.
  std::vector<std::string> lines(1);
  std::size_t row = 0, col = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      col = 0;
    } else if (c == '\n') {
      // A line feed moves down one row, adding a row when needed, and keeps the column. Only a
      // carriage return moves back to column 0.
      if (++row == lines.size()) lines.emplace_back();
    } else if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t j = i + 2;
      int n = 0;
      bool has_n = false;
      while (j < bytes.size() &&
             (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == '?' || bytes[j] == ';')) {
        if (std::isdigit(static_cast<unsigned char>(bytes[j]))) n = n * 10 + (bytes[j] - '0'), has_n = true;
        ++j;
      }
      // A sequence cut off at the end of the bytes stops the replay.
      if (j == bytes.size()) break;
      const char op = bytes[j];
      if (op == 'K') {
        // With 2 the whole line is erased. Any other value erases from the cursor to the end of
        // the line.
        if (n == 2)
          lines[row].clear();
        else if (col < lines[row].size())
          lines[row].resize(col);
      } else if (op == 'J') {
        if (col < lines[row].size()) lines[row].resize(col);
        // Erasing the display also drops every row below the cursor's row.
        lines.resize(row + 1);
      } else if (op == 'A') {
        // Cursor-up defaults to 1 and stops at row 0; for example, 3A on row 1 lands on row 0.
        row -= std::min(row, static_cast<std::size_t>(has_n ? n : 1));
      } else if (op == 'G') {
        // The column number is 1-based, so 5G puts the cursor at index 4. A missing or zero value
        // means the first column.
        col = has_n && n > 0 ? static_cast<std::size_t>(n - 1) : 0;
      }
      // The loop's increment then steps past the final byte. Any other final byte, such as those
      // in mode sequences, is skipped without effect.
      i = j;
    } else {
      // Writing past the end of a row pads it with spaces up to the cursor.
      if (lines[row].size() <= col) lines[row].resize(col + 1, ' ');
      lines[row][col++] = c;
    }
  }
  while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) lines.pop_back();
  return lines;
}

TEST(TerminalRun, OnATerminalShowsProgressThenOnlyTheSummary) {
  const Outcome o = runOnTerminal({QUOR_FIXTURE_PATH}, {"QUOR_FIXTURE=slow"});
  EXPECT_EQ(0, o.exit_code);
  // The raw bytes must contain the running case's name even though the final screen does not show
  // it. No "1/3" result line may be written.
  EXPECT_NE(std::string::npos, o.err.find("slow two")) << "the display never showed the running case";
  EXPECT_EQ(std::string::npos, o.err.find("1/3 fixture")) << o.err;
  EXPECT_EQ(std::vector<std::string>{"All 3 tests passed."}, finalScreen(o.err)) << o.err;
}

TEST(TerminalRun, SkipOnATerminalWritesTheWholeLine) {
  const Outcome o = runOnTerminal({QUOR_FIXTURE_PATH}, {"QUOR_FIXTURE=skip"});
  EXPECT_EQ(0, o.exit_code);
  // On a terminal the skipped case's line stays on screen, while the OK lines are erased.
  EXPECT_EQ((std::vector<std::string>{"2/3 fixture.test.beta...SKIP", "2 passed; 1 skipped; 0 failed."}),
            finalScreen(o.err))
      << o.err;
}

TEST(StackLimit, RaisedToTheRequestedSizeWithinTheHardLimit) {
  struct Row {
    const char* ulimits;
    const char* expected_soft;
  };
  // ulimit takes KiB and the expected soft limits are bytes. 8192 KiB is raised to 16 MiB; 32768
  // KiB (33554432 bytes) stays as it is; and a hard limit of 12288 KiB caps the raise at 12582912.
  // The expected value reaches the fixture through QUOR_EXPECT_STACK_SOFT.
  const Row rows[] = {
      {"ulimit -S -s 8192;", "16777216"},                      // raised to the GNU-stack size
      {"ulimit -S -s 32768;", "33554432"},                     // already above: left alone
      {"ulimit -H -s 12288; ulimit -S -s 8192;", "12582912"},  // capped at the hard limit
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.ulimits);
    const Outcome o = runFixture("stack", r.ulimits, {std::string("QUOR_EXPECT_STACK_SOFT=") + r.expected_soft});
    EXPECT_EQ("1/1 fixture.test.stack...OK\nAll 1 tests passed.\n", o.err);
    EXPECT_EQ(0, o.exit_code);
  }
}

TEST(StackLimit, ExecutableAsksForSixteenMebibytes) {
  std::ifstream file(QUOR_TEST_PATH, std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GE(image.size(), sizeof(Elf64_Ehdr));
  Elf64_Ehdr header;
  std::memcpy(&header, image.data(), sizeof header);
  std::uint64_t gnu_stack_size = 0;
  // Walks the 64-bit ELF program headers starting at e_phoff and takes the memory size of the
  // PT_GNU_STACK entry. The size stays 0 if there is no such entry.
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr ph;
    std::memcpy(&ph, image.data() + header.e_phoff + i * sizeof ph, sizeof ph);
    if (ph.p_type == PT_GNU_STACK) {
      gnu_stack_size = ph.p_memsz;
      break;
    }
  }
  EXPECT_EQ(16777216u, gnu_stack_size);
}

TEST(ProductRun, EveryRegisteredCasePassesInOrder) {
  const Outcome o = run({QUOR_TEST_PATH});
  std::string expected;
  const auto& registry = runner::test_functions;
  for (std::size_t i = 0; i < registry.size(); ++i) {
    // The expected report is built from the registry in its order. The 50 is fixed both here and
    // in the summary, so the size check below catches a registry of any other length.
    expected += std::to_string(i + 1) + "/50 " + std::string(registry[i].name) + "...OK\n";
  }
  expected += "All 50 tests passed.\n";
  EXPECT_EQ(50u, registry.size());
  EXPECT_EQ(expected, o.err);
  EXPECT_EQ(0, o.exit_code);
}

TEST(ProductRun, OnATerminalOnlyTheSummaryRemains) {
  const Outcome o = runOnTerminal({QUOR_TEST_PATH});
  EXPECT_EQ(0, o.exit_code);
  // On a terminal the product's per-case lines must all be erased, leaving only the summary line.
  EXPECT_EQ(std::vector<std::string>{"All 50 tests passed."}, finalScreen(o.err)) << o.err;
}

}  // namespace
}  // namespace quor::test
