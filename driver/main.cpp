// quor_driver: runs the cases of a program that serves the driver protocol,
// on several servers at once, and reports on standard error, in JUnit XML
// and in JSON.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "command_line.hpp"
#include "file_reports.hpp"
#include "interrupt.hpp"
#include "orphan_reaper.hpp"
#include "quor/version.hpp"
#include "rerun_list.hpp"
#include "scheduler.hpp"
#include "server.hpp"
#include "terminal_report.hpp"

namespace {

using namespace quor::driver;

// Exit statuses: 1 when a case result counts as bad, 2 for a usage problem, 3 when the cases could
// not be driven; an interrupted run returns 128 plus the signal number instead.
constexpr int exit_bad_results = 1;
constexpr int exit_usage = 2;  // also a report that cannot be written
constexpr int exit_not_driven = 3;

void say(const std::string& what) { std::fprintf(stderr, "quor_driver: %s\n", what.c_str()); }

int usageError(const std::string& why) {
  say(why);
  std::fputs("try quor_driver --help\n", stderr);
  return exit_usage;
}

/// Fans each event out to every reporter.
class Reporters : public Reporter {
 public:
  // Holds pointers, not copies: each reporter added must outlive this object, which is why the
  // callers declare them before it.
  void add(Reporter& r) { all_.push_back(&r); }
  void runStarted(const RunInfo& i) override {
    for (Reporter* r : all_) r->runStarted(i);
  }
  void caseStarted(const PlanItem& i) override {
    for (Reporter* r : all_) r->caseStarted(i);
  }
  void caseFinished(const CaseResult& c) override {
    // Both flags are sticky: once one case is bad or broken they stay set, and drive() reads them
    // after the run to choose the exit status.
    bad_ = bad_ || isBad(c.outcome);
    broken_ = broken_ || c.outcome == Outcome::broken;
    for (Reporter* r : all_) r->caseFinished(c);
  }
  void runFinished(const RunEnd& e) override {
    for (Reporter* r : all_) r->runFinished(e);
  }
  void quiet() override {
    for (Reporter* r : all_) r->quiet();
  }
  bool bad() const { return bad_; }
  bool broken() const { return broken_; }

 private:
  std::vector<Reporter*> all_;
  bool bad_ = false;
  bool broken_ = false;
};

/// The report files asked for, written to temporary files from the start so
/// that a path that cannot be written stops the run before it begins.
struct ReportFiles {
  ReportFile junit_file, json_file;
  std::optional<JunitReport> junit;
  std::optional<JsonReport> json;

  std::string open(const Options& options) {
    // Tried in turn, junit first; an empty path means that report was not asked for, and the first
    // path that cannot be opened stops the loop with its message.
    for (auto [path, file] : {std::pair{&options.junit_path, &junit_file}, std::pair{&options.json_path, &json_file}}) {
      if (path->empty()) continue;
      if (std::string why = file->open(*path); !why.empty()) return why;
    }
    // A report object is built only over a file that opened, so addTo() and written() skip the
    // reports not asked for.
    if (junit_file.isOpen()) junit.emplace(junit_file);
    if (json_file.isOpen()) json.emplace(json_file);
    return {};
  }

  void addTo(Reporters& reporters) {
    if (junit) reporters.add(*junit);
    if (json) reporters.add(*json);
  }

  /// Reports of a run that stopped before its first case: none, and why.
  void stoppedEarly(const RunInfo& info, const RunEnd& end) {
    // A local fan-out, so a run that never started still leaves each requested report saying why
    // it stopped.
    Reporters reporters;
    addTo(reporters);
    reporters.runStarted(info);
    reporters.runFinished(end);
  }

  /// Whether every report was written; says why not.
  bool written() const {
    // Keeps going after a failure so that every report that failed is named, not just the first.
    bool ok = true;
    for (const FileReport* r : {static_cast<const FileReport*>(junit ? &*junit : nullptr),
                                static_cast<const FileReport*>(json ? &*json : nullptr)}) {
      if (r != nullptr && !r->commitError().empty()) {
        say(r->commitError());
        ok = false;
      }
    }
    return ok;
  }
};

bool colorWanted(Options::Color color) {
  // always or never decide alone; automatic wants color only when standard error is a terminal,
  // NO_COLOR is unset or empty, and TERM is not "dumb".
  if (color != Options::Color::automatic) return color == Options::Color::always;
  const char* no_color = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  return ::isatty(STDERR_FILENO) == 1 && (no_color == nullptr || *no_color == '\0') &&
         !(term != nullptr && std::string(term) == "dumb");
}

int drive(Options options) {
  // With SIGPIPE ignored, writing to a server or a report whose reader has gone fails with an
  // error instead of ending the driver.
  std::signal(SIGPIPE, SIG_IGN);
  Interrupts interrupts;
  // Installed before any server starts, so a signal that comes during start-up is held blocked and
  // seen at the next wait instead of ending the driver.
  if (!installInterrupts(interrupts)) {
    say("cannot install the handlers of SIGINT, SIGTERM, SIGHUP and SIGQUIT");
    return exit_not_driven;
  }
  if (std::string bad = shardFromEnvironment(options, [](const char* name) { return std::getenv(name); }); !bad.empty())
    return usageError(bad);
  // A test runner that shards by these variables asks whether the program
  // understood them.
  if (const char* status_file = std::getenv("TEST_SHARD_STATUS_FILE"); status_file && options.shard_count > 1) {
    if (std::FILE* f = std::fopen(status_file, "w")) std::fclose(f);
  }
  if (!options.rerun_failed.empty()) {
    std::vector<std::string> names;
    if (std::string bad = readRerunList(options.rerun_failed, names); !bad.empty()) return usageError(bad);
    // A rerun list that names nothing is a success with status 0, not an error.
    if (names.empty()) {
      say("no case failed in " + options.rerun_failed + ": nothing to run again");
      return 0;
    }
    options.selection.rerun = std::move(names);
  }
  options.selection.shard_count = options.shard_count;
  options.selection.shard_index = options.shard_index;

  ReportFiles files;
  if (!options.list) {
    if (std::string why = files.open(options); !why.empty()) return usageError(why);
  }

  SessionOptions session_options;
  session_options.command = options.command;
  // Zero jobs means one per hardware thread; the max with 1 covers hardware_concurrency answering
  // 0 when it cannot tell.
  session_options.jobs = options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
  session_options.timeout = options.timeout;
  session_options.fail_fast = options.fail_fast;
  session_options.interrupts = interrupts;
  session_options.stderr_tail = options.stderr_tail;
  // What the servers start is ended with the run, also what left their
  // process groups.
  session_options.end_orphans = becomeSubreaper();
  Session session(session_options);

  RunInfo info;
  info.program = options.command[0];
  std::vector<std::string> names;
  info.names = &names;
  // Start-up ends early on an error from the first server or on an interrupt that arrived before
  // its case names; either way the report files still say why.
  if (const std::string error = session.open(names); !error.empty() || session.interruptedBy() != 0) {
    RunEnd end;
    end.error = error;
    end.interrupted_by = session.interruptedBy();
    files.stoppedEarly(info, end);
    files.written();
    if (!error.empty()) say(error);
    // An interrupt wins over an error: SIGINT (2) gives 130.
    return end.interrupted_by != 0 ? 128 + end.interrupted_by : exit_not_driven;
  }

  const std::vector<std::uint32_t> selected = selectCases(names, options.selection);
  // An empty selection is a usage error (status 2), naming the shard when sharding, so the message
  // says which shard came out empty.
  if (selected.empty()) {
    return usageError("no case of " + options.command[0] + " is selected" +
                      (options.shard_count > 1 ? " in shard " + std::to_string(options.shard_index) + " of " +
                                                     std::to_string(options.shard_count)
                                               : ""));
  }
  Selection selection = options.selection;
  if (options.shuffle) {
    std::random_device entropy;
    // A given --seed is used as is; else 64 bits come from two draws of the random device, the
    // first shifted up 32 bits.
    selection.shuffle_seed = options.seed ? *options.seed : (std::uint64_t{entropy()} << 32 | entropy());
  }
  const std::vector<PlanItem> plan = planRuns(selected, selection);

  // The seed is printed only when it was drawn here, since a given one is already known.
  if (options.list) {
    // In the order the runs would be handed out, so a shuffled order can be
    // looked at and reproduced.
    if (selection.shuffle_seed && !options.seed)
      std::fprintf(stderr, "Shuffled with --seed %llu\n", static_cast<unsigned long long>(*selection.shuffle_seed));
    std::string out;
    for (const PlanItem& item : plan) out += names[item.index] + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
  }

  TerminalReport terminal(STDERR_FILENO, ::isatty(STDERR_FILENO) == 1, colorWanted(options.color));
  Reporters reporters;
  reporters.add(terminal);
  files.addTo(reporters);

  info.planned = plan.size();
  info.plan = &plan;
  info.repeat = selection.repeat;
  // At most one job per planned run: 8 jobs and 3 runs report 3 jobs.
  info.jobs = static_cast<unsigned>(std::min<std::size_t>(session_options.jobs, plan.size()));
  info.seed = selection.shuffle_seed;
  reporters.runStarted(info);
  const RunEnd end = session.run(plan, names, reporters);
  // Checked before the exit status is chosen, so each failed report is named even when an
  // interrupt or error decides the status.
  const bool written = files.written();

  // Precedence: an interrupt, then a driving error or broken case, then an unwritable report, then
  // bad results; so failing cases plus an unwritable report exit 2, not 1.
  if (end.interrupted_by != 0) return 128 + end.interrupted_by;
  if (!end.error.empty() || reporters.broken()) return exit_not_driven;
  if (!written) return exit_usage;
  return reporters.bad() ? exit_bad_results : 0;
}

}  // namespace

int main(int argc, char** argv) {
  ParsedCommandLine parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.help) {
    std::fputs(usage_text, stdout);
    return 0;
  }
  if (parsed.version) {
    // The protocol version is printed with an explicit length, as its data need not end in a NUL.
    std::printf("quor_driver %s, driver protocol %.*s\n", QUOR_VERSION_STRING,
                static_cast<int>(quor::runner::server_version.size()), quor::runner::server_version.data());
    return 0;
  }
  if (!parsed.error.empty()) return usageError(parsed.error);
  return drive(std::move(parsed.options));
}
