// The real client against real servers: the driver fixture (one case of
// every outcome), servers that break the protocol, and quor_test. Checks the
// report on standard error and the exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "quor/version.hpp"
#include "subprocess.hpp"

// Passed to posix_spawn below, so each spawned driver inherits this test's environment.
extern char** environ;

namespace quor::test {
namespace {

// Builds the driver path, then the options, then "--", then the command. The "--" keeps a command
// word that starts with a dash from being read as an option.
Outcome drive(std::vector<std::string> options, std::vector<std::string> command) {
  std::vector<std::string> args{QUOR_DRIVER_PATH};
  args.insert(args.end(), options.begin(), options.end());
  args.emplace_back("--");
  args.insert(args.end(), command.begin(), command.end());
  return run(args);
}

Outcome driveFixture(std::vector<std::string> options) { return drive(std::move(options), {QUOR_DRIVER_FIXTURE}); }

/// The report's lines that name a result: they start with a status tag.
std::vector<std::string> resultLines(const std::string& err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    // Every tag ends in a space and none is a prefix of another, so each line is kept at most
    // once. rfind(tag, 0) == 0 is a prefix test.
    for (const char* tag : {"PASS ", "SKIP ", "FAIL ", "LEAK ", "ERRORS ", "CRASH ", "TIMEOUT ", "BROKEN "}) {
      if (line.rfind(tag, 0) == 0) lines.push_back(line);
    }
  }
  return lines;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Exit statuses seen here: 0 when every case passes or skips, 1 for a bad case result, 2 for
// usage, selection and report-writing errors, and 3 for a server that cannot start or breaks the
// protocol, a BROKEN case included.
TEST(DriverExitStatus, FollowsTheWorstResult) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> command;
    int status;
    const char* says;
  };
  const std::string fixture = QUOR_DRIVER_FIXTURE;
  const std::string fake = QUOR_FAKE_SERVER;
  for (const Case& c : std::vector<Case>{
           {{"--case", "fixture.test.passes"}, {fixture}, 0, "PASS    fixture.test.passes ("},
           {{"--case", "fixture.test.skips"}, {fixture}, 0, "SKIP    fixture.test.skips ("},
           {{"--case", "fixture.test.fails one check"}, {fixture}, 1, "): fail\n"},
           {{"--case", "fixture.test.leaks two allocations"}, {fixture}, 1, "): leak, 2 errors logged\n"},
           {{"--case", "fixture.test.logs two errors"}, {fixture}, 1, "    | [fixture] (err): second error\n"},
           {{"--case", "fixture.test.segfaults"}, {fixture}, 1, "    | Segmentation fault at address 0x"},
           {{"--case", "fixture.test.exits with status 3"}, {fixture}, 1, "): its server exited with status 3\n"},
           {{"--case", "fixture.test.hangs", "--timeout", "0.3"},
            {fixture},
            1,
            "): still running after 0.300 s; killed with its server\n"},
           {{"--case", "fixture.test.writes to stdout"}, {fixture}, 3, "BROKEN  fixture.test.writes to stdout"},
           {{"--filter", "no such case"}, {fixture}, 2, "no case of"},
           {{"--frobnicate"}, {fixture}, 2, "unknown option --frobnicate"},
           {{}, {"/nonexistent/server"}, 3, "cannot start /nonexistent/server: No such file or directory"},
           {{"--timeout", "0.3"}, {fake, "silent"}, 3, "sent no version message within 0.300 s"},
           {{}, {fake, "wrong_version"}, 3, "version \"0.12.9\" arrived, this client speaks \"0.13.0\""},
           {{}, {fake, "garbage"}, 3, "expected a version message (tag 0), got tag 1347703880"},
           {{"--case", "fake.test.b"}, {fake, "wrong_index"}, 3, "test_results for case index 2, expected 1"},
           {{"--case", "fake.test.a"}, {fake, "huge_length"}, 3, "announces 4294967295 body bytes, expected 8"},
           {{"--case", "fake.test.a"}, {fake, "close_output"}, 1, "its server closed its standard output"},
           {{"--case", "fake.test.a", "--timeout", "0.5"},
            {fake, "flood_stderr_and_hang"},
            1,
            "earlier bytes of standard error not kept]\n    | xxxx"},
           {{"-j2"}, {fake, "answers"}, 0, "Ran 2 of 2 cases"},
           // A report that cannot be written whole is lost loudly.
           {{"--junit", "/dev/full"}, {fake, "answers"}, 2, "cannot write /dev/full: No space left on device\n"},
           {{"--json", "/dev/full"}, {fake, "answers"}, 2, "cannot write /dev/full: No space left on device\n"},
           {{"--json", "/proc/version"}, {fake, "answers"}, 2, "cannot write /proc/version: "},
           {{"--junit", "/nonexistent/r.xml"}, {fake, "answers"}, 2, "cannot write /nonexistent/r.xml: "},
           {{"--junit", "r", "--json", "./r"}, {fake, "answers"}, 2, "--junit and --json name the same file"},
       }) {
    const Outcome o = drive(c.options, c.command);
    // On failure the message names the command's last word and the last option, followed by the
    // whole report.
    EXPECT_EQ(o.exit_code, c.status) << c.command.back() << " " << (c.options.empty() ? "" : c.options.back()) << "\n"
                                     << o.err;
    EXPECT_TRUE(contains(o.err, c.says)) << c.says << "\nnot in:\n" << o.err;
  }
}

TEST(DriverReport, OneLinePerCaseInRegistryOrderWhateverFinishesFirst) {
  // With three servers the crashes (their traces take a while to symbolise)
  // and the flood finish late. The hang has a test of its own: a timeout
  // short enough for it could also cut a crash short on a loaded machine.
  const Outcome o = driveFixture({"-j3", "--exclude", "*hangs"});
  const std::vector<std::string> lines = resultLines(o.err);
  const std::vector<std::string> starts{"PASS    fixture.test.passes",
                                        "FAIL    fixture.test.fails one check",
                                        "SKIP    fixture.test.skips",
                                        "LEAK    fixture.test.leaks two allocations",
                                        "ERRORS  fixture.test.logs two errors",
                                        "CRASH   fixture.test.panics",
                                        "CRASH   fixture.test.segfaults",
                                        "PASS    fixture.test.floods stderr",
                                        "CRASH   fixture.test.exits with status 3",
                                        "BROKEN  fixture.test.writes to stdout",
                                        "PASS    fixture.test.warns & passes <\"quoted\">",
                                        "PASS    fixture.test.γ(π/2) = v ⟂ p"};
  // Asserted rather than expected, so the loop below never indexes past the end of lines.
  ASSERT_EQ(lines.size(), starts.size()) << o.err;
  // Tags are padded to one width, so each expected start carries the tag, its padding and the case
  // name.
  for (std::size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(lines[i].rfind(starts[i], 0), 0u) << lines[i];
  EXPECT_TRUE(contains(o.err,
                       "): its server killed by signal 6 (SIGABRT)\n    | [fixture] (warn): about to panic\n"
                       "    | thread "))
      << o.err;
  // The segfault's handler ends the process by abort; the case died of the fault.
  EXPECT_TRUE(contains(o.err, "): its server killed by signal 11 (SIGSEGV)\n    | Segmentation fault at address 0x"))
      << o.err;
  // Twelve cases: the thirteenth, the hang, is excluded by the option above.
  EXPECT_TRUE(contains(o.err, "Ran 12 of 12 cases in ")) << o.err;
  EXPECT_TRUE(contains(o.err,
                       " with 3 servers: 4 passed, 1 skipped, 1 failed, 1 leaked, 1 logged errors, 3 crashed, "
                       "1 protocol error.\nSlowest:\n"))
      << o.err;
  // The flood passed: its megabytes stay out of the terminal report.
  EXPECT_FALSE(contains(o.err, "flood 000000000")) << o.err.size();
  // The results include both crashes and one BROKEN, and the status is 3, the worst of them.
  EXPECT_EQ(o.exit_code, 3);
}

TEST(DriverReport, EachCaseGetsOnlyItsOwnStandardError) {
  // With -j1 both cases run on one server in registry order, so the failing case's block ends
  // exactly where the logging case's tag begins.
  const Outcome o = driveFixture({"-j1", "--filter", "*fails one check", "--filter", "*logs two errors"});
  const std::size_t fail_at = o.err.find("FAIL    fixture.test.fails one check");
  const std::size_t log_at = o.err.find("ERRORS  fixture.test.logs two errors");
  ASSERT_LT(fail_at, log_at) << o.err;
  const std::string fail_block = o.err.substr(fail_at, log_at - fail_at);
  // The logging case's block runs to the end of the report, summary included.
  const std::string log_block = o.err.substr(log_at);
  EXPECT_TRUE(contains(fail_block, "not within absolute tolerance")) << fail_block;
  EXPECT_FALSE(contains(fail_block, "[fixture]")) << fail_block;
  EXPECT_TRUE(contains(log_block, "[fixture] (err): first error")) << log_block;
  EXPECT_FALSE(contains(log_block, "tolerance")) << log_block;
}

TEST(DriverSelection, RepeatShuffleFailFastAndList) {
  // --seed without --shuffle still shuffles and opens the report with that seed. --repeat 3 gives
  // three results numbered #1 to #3.
  const Outcome shuffled = driveFixture({"--case", "fixture.test.passes", "--repeat", "3", "--seed", "7"});
  EXPECT_EQ(shuffled.exit_code, 0);
  EXPECT_EQ(shuffled.err.rfind("Shuffled with --seed 7\n", 0), 0u) << shuffled.err;
  const std::vector<std::string> lines = resultLines(shuffled.err);
  std::string line;
  // Asserted so that the loop below reads only existing lines.
  ASSERT_EQ(lines.size(), 3u);
  for (int r = 0; r < 3; ++r) EXPECT_TRUE(contains(lines[r], "passes #" + std::to_string(r + 1) + " (")) << lines[r];

  // With one server in registry order the first case passes and the second fails. The run then
  // stops, leaving 11 of the 13 cases not run.
  const Outcome stopped = driveFixture({"-j1", "--fail-fast"});
  EXPECT_EQ(stopped.exit_code, 1);
  EXPECT_EQ(resultLines(stopped.err).size(), 2u) << stopped.err;
  EXPECT_TRUE(contains(stopped.err, ": 1 passed, 1 failed, 11 not run.\nStopped after the first bad result"))
      << stopped.err;

  const Outcome listed = driveFixture({"--list", "--filter", "*s", "--exclude", "skip"});
  // The list goes to standard output, one name a line, in registry order.
  EXPECT_EQ(listed.exit_code, 0);
  const std::string in_order =
      "fixture.test.passes\nfixture.test.leaks two allocations\nfixture.test.logs two errors\n"
      "fixture.test.panics\nfixture.test.segfaults\nfixture.test.hangs\n";
  EXPECT_EQ(listed.out, in_order);
  // Listed in the order they would be handed out, to be reproduced.
  const Outcome shuffled_list = driveFixture({"--list", "--filter", "*s", "--exclude", "skip", "--seed", "7"});
  EXPECT_EQ(shuffled_list.exit_code, 0);
  EXPECT_NE(shuffled_list.out, in_order);
  // Compared as multisets: the shuffled list must hold exactly the same names, and the next line
  // checks that the same seed gives the same order again.
  std::multiset<std::string> a, b;
  for (std::istringstream in(shuffled_list.out); std::getline(in, line);) a.insert(line);
  for (std::istringstream in(in_order); std::getline(in, line);) b.insert(line);
  EXPECT_EQ(a, b);
  EXPECT_EQ(driveFixture({"--list", "--filter", "*s", "--exclude", "skip", "--seed", "7"}).out, shuffled_list.out);
  // Without --seed the driver chooses a seed itself and still reports it.
  EXPECT_TRUE(contains(driveFixture({"--list", "--shuffle"}).err, "Shuffled with --seed "));

  const Outcome none = driveFixture({"--list", "--filter", "no such case"});
  // An empty selection is a usage error even when only listing.
  EXPECT_EQ(none.exit_code, 2);
  EXPECT_TRUE(contains(none.err, "no case of")) << none.err;
}

TEST(DriverSelection, RerunFailedRunsWhatDidNotPass) {
  const std::string report = ::testing::TempDir() + "rerun.json";
  driveFixture({"-j3", "--exclude", "*hangs", "--json", report});
  // The first run's JSON report selects every case that did not pass. Skips and passes are left
  // out, and the rest keep registry order.
  const Outcome again = driveFixture({"--rerun-failed", report, "--list"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.out,
            "fixture.test.fails one check\nfixture.test.leaks two allocations\nfixture.test.logs two errors\n"
            "fixture.test.panics\nfixture.test.segfaults\nfixture.test.exits with status 3\n"
            "fixture.test.writes to stdout\n");

  const std::string list = ::testing::TempDir() + "rerun.txt";
  // A plain list of names also works: the CRLF ending, the blank line and the repeated name still
  // give only two cases to run.
  std::ofstream(list) << "fixture.test.skips\r\nfixture.test.passes\n\nfixture.test.passes\n";
  const Outcome listed = driveFixture({"--rerun-failed", list});
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_EQ(resultLines(listed.err).size(), 2u) << listed.err;

  const std::string passed = ::testing::TempDir() + "passed.json";
  driveFixture({"--case", "fixture.test.passes", "--json", passed});
  // A report where every case passed gives nothing to run and exits 0.
  const Outcome nothing = driveFixture({"--rerun-failed", passed});
  EXPECT_EQ(nothing.exit_code, 0);
  EXPECT_TRUE(contains(nothing.err, "nothing to run again")) << nothing.err;

  std::ofstream(report) << "{\"results\": 3}";
  // A report whose results are not a list is refused with status 2, as is a missing file.
  EXPECT_EQ(driveFixture({"--rerun-failed", report}).exit_code, 2);
  EXPECT_EQ(driveFixture({"--rerun-failed", "/nonexistent/report.json"}).exit_code, 2);
  // A folder cannot be read (its read error must not end the driver), and a
  // run that stopped before any failure has nothing to vouch for.
  const Outcome folder = driveFixture({"--rerun-failed", ::testing::TempDir()});
  EXPECT_EQ(folder.exit_code, 2);
  EXPECT_TRUE(contains(folder.err, "cannot read")) << folder.err;
  // A report from an interrupted run is refused, because cases it never reached are not listed as
  // failed.
  std::ofstream(report) << "{\"interrupted_by\": 2, \"error\": null, \"results\": []}";
  const Outcome stopped = driveFixture({"--rerun-failed", report});
  EXPECT_EQ(stopped.exit_code, 2);
  EXPECT_TRUE(contains(stopped.err, "stopped early")) << stopped.err;
}

TEST(DriverReport, ColorsTheTagsOfBadResults) {
  const std::vector<std::string> options{"--case", "fixture.test.fails one check", "--case", "fixture.test.passes"};
  // The extra options go after the case options. terminal chooses runOnTerminal over run, and env
  // adds variables to the driver's environment.
  auto driveWith = [&](std::vector<std::string> extra, const std::vector<std::string>& env, bool terminal) {
    std::vector<std::string> args{QUOR_DRIVER_PATH};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"--", QUOR_DRIVER_FIXTURE});
    return terminal ? runOnTerminal(args, env) : run(args, env);
  };
  // Only the padded tag sits between the red escape and the reset; the case name follows plain.
  const std::string red_fail = "\x1b[31mFAIL   \x1b[0m fixture.test.fails one check";
  // The lines below check five settings: --color=always colours even off a terminal, a terminal
  // with TERM set colours by default, NO_COLOR or --color=never turn colour off there, and no
  // terminal with no option writes no escape at all.
  EXPECT_TRUE(contains(driveWith({"--color=always"}, {}, false).err, red_fail));
  EXPECT_TRUE(contains(driveWith({}, {"TERM=xterm"}, true).err, red_fail));
  EXPECT_FALSE(contains(driveWith({}, {"TERM=xterm", "NO_COLOR=1"}, true).err, "\x1b[31m"));
  EXPECT_FALSE(contains(driveWith({"--color=never"}, {"TERM=xterm"}, true).err, "\x1b[31m"));
  EXPECT_FALSE(contains(driveWith({}, {}, false).err, "\x1b["));
  // A pass stays plain.
  EXPECT_EQ(driveWith({"--color=always"}, {}, false).err.rfind("PASS    fixture.test.passes", 0), 0u);
}

TEST(DriverCommandLine, VersionAndUnknownOptions) {
  const Outcome version = run({QUOR_DRIVER_PATH, "--version"});
  EXPECT_EQ(version.exit_code, 0);
  // The version goes to standard output and names the driver protocol version as well.
  EXPECT_EQ(version.out, "quor_driver " QUOR_VERSION_STRING ", driver protocol 0.13.0\n");
  const Outcome bogus = run({QUOR_DRIVER_PATH, "--bogus"});
  EXPECT_EQ(bogus.exit_code, 2);
  EXPECT_TRUE(contains(bogus.err, "quor_driver: unknown option --bogus\n")) << bogus.err;
}

// The real test executable on two servers: all 50 of its cases must pass.
TEST(DriverReport, QuorTestPassesOnTwoServers) {
  const Outcome o = drive({"-j2"}, {QUOR_TEST_EXECUTABLE});
  EXPECT_EQ(o.exit_code, 0) << o.err;
  EXPECT_EQ(resultLines(o.err).size(), 50u);
  EXPECT_TRUE(contains(o.err, " with 2 servers: 50 passed.\n")) << o.err;
}

TEST(DriverReport, OnATerminalAProgressLineIsErasedBeforeEveryWrite) {
  const Outcome o = runOnTerminal({QUOR_DRIVER_PATH, "-j1", "--filter", "*fails one check", "--filter",
                                   "*fixture.test.passes", "--", QUOR_DRIVER_FIXTURE});
  EXPECT_EQ(o.exit_code, 1);
  // The progress names the running case; the next write erases it first.
  EXPECT_TRUE(contains(o.err, "[0/2] fixture.test.passes\r\x1b[K")) << o.err;
  EXPECT_TRUE(contains(o.err, "\r\x1b[KPASS    fixture.test.passes (")) << o.err;
  EXPECT_TRUE(contains(o.err, "\r\x1b[KRan 2 of 2 cases")) << o.err;
}

/// The pid a fake server wrote to a file.
pid_t pidIn(const std::string& path) {
  // pid stays -1 when the file cannot be opened, so callers treat only values above 0 as a written
  // pid.
  std::ifstream in(path);
  pid_t pid = -1;
  in >> pid;
  return pid;
}

// The 30 s timeout is far longer than any of these cases, so a prompt result shows the driver saw
// the server's own end rather than waiting out the timeout.
TEST(DriverProcesses, AServerThatEndsIsSeenAtOnceAndLeavesNoProcessBehind) {
  struct Case {
    const char* mode;
    int status;
    const char* says;
  };
  for (const Case& c : std::vector<Case>{
           // The sleeper holds the server's pipes open: only the server's own
           // exit tells that it ended, long before the timeout.
           {"sleeper_then_exit", 1, "CRASH   fake.test.a ("},
           {"setsid_sleeper_then_exit", 1, "): its server exited with status 5\n"},
           {"sleeper_at_start", 0, "PASS    fake.test.a ("},
       }) {
    const std::string pid_file = ::testing::TempDir() + c.mode + ".pid";
    // Removed first so a pid written by an earlier run cannot be read as this one's.
    std::remove(pid_file.c_str());
    const Outcome o = drive({"--case", "fake.test.a", "--timeout", "30"}, {QUOR_FAKE_SERVER, c.mode, pid_file});
    EXPECT_EQ(o.exit_code, c.status) << c.mode << "\n" << o.err;
    EXPECT_TRUE(contains(o.err, c.says)) << c.mode << "\n" << o.err;
    const pid_t sleeper = pidIn(pid_file);
    ASSERT_GT(sleeper, 0) << c.mode;
    // Signal 0 only tests whether the pid still names a process: it must fail once the driver has
    // ended the sleeper, even one in a session of its own.
    EXPECT_NE(::kill(sleeper, 0), 0) << c.mode << ": process " << sleeper << " outlived the run";
  }
}

/// The pids of a process's children, from /proc; empty where the kernel
/// does not list them.
std::vector<pid_t> childrenOf(pid_t pid) {
  // The kernel lists the children of the process's main thread in this file, separated by spaces.
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> pids;
  for (pid_t p; in >> p;) pids.push_back(p);
  return pids;
}

// Each test below runs once for each signal given to INSTANTIATE_TEST_SUITE_P at the end.
class DriverInterrupted : public ::testing::TestWithParam<int> {};

TEST_P(DriverInterrupted, KillsItsServersAndWritesThePartialReport) {
  const int sig = GetParam();
  int err_pipe[2];
  ASSERT_EQ(::pipe(err_pipe), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The driver's standard error goes into the pipe. The child's copy of the read end is closed,
  // and the parent closes its write end after spawning, so reading stops at end of file once every
  // writer is gone.
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
  const std::string json_path = ::testing::TempDir() + "interrupted_" + std::to_string(sig) + ".json";
  const std::string junit_path = ::testing::TempDir() + "interrupted_" + std::to_string(sig) + ".xml";
  // The test relies on --timeout 0 letting the hanging case run on until the signal arrives.
  std::vector<std::string> args{QUOR_DRIVER_PATH, "-j2",     "--timeout", "0",  "--json",
                                json_path,        "--junit", junit_path,  "--", QUOR_DRIVER_FIXTURE};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t driver = -1;
  ASSERT_EQ(::posix_spawn(&driver, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(err_pipe[1]);

  // Wait until both servers are stuck: the hang, and a case after it.
  std::vector<pid_t> servers;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // A sample counts only if it shows two children and the same two again after 300 ms. After 20 s
  // the test signals the driver anyway.
  while (std::chrono::steady_clock::now() < give_up) {
    servers = childrenOf(driver);
    if (servers.size() == 2) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (servers.size() == 2 && childrenOf(driver) == servers) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(::kill(driver, sig), 0);
  std::string err;
  char chunk[4096];
  // The pipe is read to end of file before waitpid, so the driver never blocks on a full pipe
  // while the test waits for it to exit.
  for (ssize_t n; (n = ::read(err_pipe[0], chunk, sizeof chunk)) > 0;) err.append(chunk, static_cast<std::size_t>(n));
  ::close(err_pipe[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(driver, &status, 0), driver);
  // The driver catches the signal and exits normally with 128 + its number rather than dying of
  // it.
  ASSERT_TRUE(WIFEXITED(status)) << err;
  EXPECT_EQ(WEXITSTATUS(status), 128 + sig) << err;
  EXPECT_TRUE(contains(err, "Interrupted by SIG")) << err;
  EXPECT_TRUE(contains(err, "PASS    fixture.test.passes")) << err;
  EXPECT_TRUE(contains(err, " not run.")) << err;
  // The report file is whole and says why the run stopped.
  std::ifstream json_file(json_path);
  const std::string json((std::istreambuf_iterator<char>(json_file)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(contains(json, "\"interrupted_by\": " + std::to_string(sig) + ",")) << json;
  EXPECT_TRUE(contains(json, "\"name\": \"fixture.test.passes\"")) << json;
  // The guard keeps substr in range when the file is shorter than three bytes. The closing "]}\n"
  // shows the JSON was written to its end.
  EXPECT_EQ(json.substr(json.size() < 3 ? 0 : json.size() - 3), "]}\n");
  // The JUnit lists the cases that never ran, as skipped, with the reason.
  std::ifstream junit_file(junit_path);
  const std::string junit((std::istreambuf_iterator<char>(junit_file)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(contains(junit, "<skipped message=\"not run: interrupted by signal " + std::to_string(sig) + "\"/>"))
      << junit;
  // Checking the closing tag shows the JUnit file was written whole.
  EXPECT_EQ(junit.substr(junit.size() < 14 ? 0 : junit.size() - 14), "</testsuites>\n");
  // Reaped by the client: neither pid names a process any more.
  for (const pid_t server : servers) EXPECT_NE(::kill(server, 0), 0) << server;
}

/// Starts the driver with its standard error on /dev/null.
pid_t spawnDriver(std::vector<std::string> args) {
  // Standard error goes to /dev/null so nothing needs to drain it while the driver runs. The
  // function returns -1 if the spawn fails.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

template <class Ready>
bool waitUntil(Ready ready) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The loop polls every 20 ms for up to 20 s. ready() is asked once more at the end, so success
  // at the deadline still counts.
  while (!ready() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return ready();
}

std::string fileText(const std::string& path) {
  // A file that cannot be opened gives an empty string.
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_P(DriverInterrupted, EndsWhatItsServersStartedAndReportsAStartThatNeverEnded) {
  const int sig = GetParam();
  const std::string tag = std::to_string(sig);
  // A case whose server started a process in a session of its own, then hung.
  const std::string pid_file = ::testing::TempDir() + "interrupted_sleeper_" + tag + ".pid";
  const std::string json_path = ::testing::TempDir() + "interrupted_sleeper_" + tag + ".json";
  std::remove(pid_file.c_str());
  pid_t driver = spawnDriver({QUOR_DRIVER_PATH, "--timeout", "0", "--case", "fake.test.a", "--json", json_path, "--",
                              QUOR_FAKE_SERVER, "setsid_sleeper_then_hang", pid_file});
  ASSERT_GT(driver, 0);
  // Waiting for the pid file means the sleeper exists before the driver is signalled.
  ASSERT_TRUE(waitUntil([&] { return pidIn(pid_file) > 0; }));
  const pid_t sleeper = pidIn(pid_file);
  ASSERT_EQ(::kill(driver, sig), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(driver, &status, 0), driver);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + sig) << status;
  EXPECT_NE(::kill(sleeper, 0), 0) << "process " << sleeper << " outlived the run";
  EXPECT_TRUE(contains(fileText(json_path), "\"interrupted_by\": " + tag + ",")) << fileText(json_path);

  // A server that never sends its version: the run stops before its first
  // case, and the report says so instead of being empty.
  const std::string early_json = ::testing::TempDir() + "interrupted_start_" + tag + ".json";
  driver = spawnDriver({QUOR_DRIVER_PATH, "--timeout", "0", "--json", early_json, "--", QUOR_FAKE_SERVER, "silent"});
  ASSERT_GT(driver, 0);
  // The silent server is the driver's only child. It is signalled while the driver is still
  // waiting for a version message.
  ASSERT_TRUE(waitUntil([&] { return childrenOf(driver).size() == 1; }));
  ASSERT_EQ(::kill(driver, sig), 0);
  ASSERT_EQ(::waitpid(driver, &status, 0), driver);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + sig) << status;
  const std::string early = fileText(early_json);
  EXPECT_TRUE(contains(early, "\"interrupted_by\": " + tag + ",")) << early;
  // The results array is empty, but the file is still complete and records the interrupting
  // signal.
  EXPECT_TRUE(contains(early, "\"results\": [\n]}\n")) << early;
}

// SIGINT, SIGTERM, SIGHUP and SIGQUIT each run both interruption tests, each expecting exit status
// 128 plus the signal number.
INSTANTIATE_TEST_SUITE_P(BySignal, DriverInterrupted, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT));

}  // namespace
}  // namespace quor::test
