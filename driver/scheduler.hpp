// The client core: starts the servers, asks one for the registered names,
// hands the planned runs to idle servers, watches every pipe with poll, and
// turns answers, crashes and timeouts into results for the reporters.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "case_result.hpp"
#include "interrupt.hpp"
#include "selection.hpp"

namespace quor::driver {

struct SessionOptions {
  /// The program and its own arguments; "--listen=-" is appended.
  std::vector<std::string> command;
  unsigned jobs = 1;
  /// Per case, and for a server's start; zero waits for ever.
  std::chrono::milliseconds timeout{0};
  bool fail_fast = false;
  /// Signals that stop the run, let in only while waiting; none when unset.
  Interrupts interrupts;
  /// The tail of a case's standard error that is kept; what came before it
  /// is counted, not kept, so memory does not grow with a chatty server.
  std::size_t stderr_tail = std::size_t{64} << 10;
  /// End every process the servers left behind when the run ends (the
  /// client must be their subreaper: see orphan_reaper.hpp).
  bool end_orphans = false;
};

class Session {
 public:
  explicit Session(SessionOptions options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  /// Starts one server, checks its version and asks it for the registered
  /// names. Empty on success, else what went wrong; an interruption is
  /// reported in `interrupted_by`.
  std::string open(std::vector<std::string>& names);
  int interruptedBy() const;

  /// Runs the plan on up to `jobs` servers and tells the reporter. The
  /// servers are gone when it returns.
  RunEnd run(const std::vector<PlanItem>& plan, const std::vector<std::string>& names, Reporter& reporter);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quor::driver
