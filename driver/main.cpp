// quor_driver: runs the cases of a program that serves the driver protocol,
// on several servers at once, and reports on standard error, in JUnit XML
// and in JSON.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "command_line.hpp"
#include "file_reports.hpp"
#include "interrupt.hpp"
#include "orphan_reaper.hpp"
#include "scheduler.hpp"
#include "terminal_report.hpp"

namespace {

using namespace quor::driver;

constexpr int exit_bad_results = 1;
constexpr int exit_usage = 2;
constexpr int exit_not_driven = 3;

int complain(int status, const std::string& why) {
  std::fprintf(stderr, "quor_driver: %s\n", why.c_str());
  if (status == exit_usage) std::fputs("try quor_driver --help\n", stderr);
  return status;
}

/// Fans each event out to every reporter.
class Reporters : public Reporter {
 public:
  void add(Reporter& r) { all_.push_back(&r); }
  void runStarted(const RunInfo& i) override {
    for (Reporter* r : all_) r->runStarted(i);
  }
  void caseStarted(const PlanItem& i) override {
    for (Reporter* r : all_) r->caseStarted(i);
  }
  void caseFinished(const CaseResult& c) override {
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

struct File {
  std::FILE* f = nullptr;
  ~File() {
    if (f) std::fclose(f);
  }
};

int drive(const Options& options) {
  std::signal(SIGPIPE, SIG_IGN);
  Interrupts interrupts;
  if (!installInterrupts(interrupts))
    return complain(exit_not_driven, "cannot install the SIGINT and SIGTERM handlers");

  File junit, json;
  for (auto [path, file] : {std::pair{&options.junit_path, &junit}, std::pair{&options.json_path, &json}}) {
    if (path->empty()) continue;
    file->f = std::fopen(path->c_str(), "w");
    if (!file->f) return complain(exit_usage, "cannot write " + *path);
  }

  SessionOptions session_options;
  session_options.command = options.command;
  session_options.jobs = options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
  session_options.timeout = options.timeout;
  session_options.fail_fast = options.fail_fast;
  session_options.interrupts = interrupts;
  // What the servers start is ended with the run, also what left their
  // process groups.
  session_options.end_orphans = becomeSubreaper();
  Session session(session_options);

  std::vector<std::string> names;
  if (const std::string error = session.open(names); !error.empty()) return complain(exit_not_driven, error);
  if (session.interruptedBy() != 0) return 128 + session.interruptedBy();

  const std::vector<std::uint32_t> selected = selectCases(names, options.selection);
  if (options.list) {
    std::string out;
    for (const std::uint32_t i : selected) out += names[i] + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
  }
  if (selected.empty()) return complain(exit_usage, "no case of " + options.command[0] + " is selected");

  Selection selection = options.selection;
  if (options.shuffle) {
    std::random_device entropy;
    selection.shuffle_seed = options.seed ? *options.seed : (std::uint64_t{entropy()} << 32 | entropy());
  }
  const std::vector<PlanItem> plan = planRuns(selected, selection);

  TerminalReport terminal(STDERR_FILENO, ::isatty(STDERR_FILENO) == 1);
  std::optional<JunitReport> junit_report;
  std::optional<JsonReport> json_report;
  Reporters reporters;
  reporters.add(terminal);
  if (junit.f) reporters.add(junit_report.emplace(junit.f));
  if (json.f) reporters.add(json_report.emplace(json.f));

  RunInfo info;
  info.program = options.command[0];
  info.names = &names;
  info.planned = plan.size();
  info.repeat = selection.repeat;
  info.jobs = static_cast<unsigned>(std::min<std::size_t>(session_options.jobs, plan.size()));
  info.seed = selection.shuffle_seed;
  reporters.runStarted(info);
  const RunEnd end = session.run(plan, names, reporters);

  if (end.interrupted_by != 0) return 128 + end.interrupted_by;
  if (!end.error.empty() || reporters.broken()) return exit_not_driven;
  return reporters.bad() ? exit_bad_results : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedCommandLine parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.help) {
    std::fputs(usage_text, stdout);
    return 0;
  }
  if (!parsed.error.empty()) return complain(exit_usage, parsed.error);
  return drive(parsed.options);
}
