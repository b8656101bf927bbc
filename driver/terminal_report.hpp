// The report on standard error: one line per result in report order (the
// registry's, repetitions together) whatever order the servers finish in,
// the standard error of every result that did not pass, a live progress
// line on a terminal, and a summary with the counts and the slowest cases.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "case_result.hpp"

namespace quor::driver {

class TerminalReport : public Reporter {
 public:
  /// Writes to fd; draws the progress line when `terminal` is true, and
  /// colours the tags of results that did not pass when `color` is.
  TerminalReport(int fd, bool terminal, bool color = false);

  void runStarted(const RunInfo& info) override;
  void caseStarted(const PlanItem& item) override;
  void caseFinished(const CaseResult& result) override;
  void runFinished(const RunEnd& end) override;
  void quiet() override { flush(); }

 private:
  /// The result's line, and for a bad result what its server wrote.
  std::string lineOf(const CaseResult& result) const;
  /// Writes what is held. Off a terminal lines are held until the run is
  /// quiet, a while has passed or enough have gathered: one write for many.
  void flush();
  void flushSoon();

  int fd_;
  bool terminal_;
  bool color_;
  RunInfo info_;
  std::string out_;
  std::chrono::steady_clock::time_point last_flush_{};
  /// Lines of results that finished before an earlier one, by position.
  std::map<std::size_t, std::string> pending_;
  std::size_t next_ = 0;  ///< next position to write
  std::size_t finished_ = 0;
  std::vector<std::uint32_t> running_;  ///< indices of the cases now running
  std::size_t counts_[outcome_count] = {};
  struct Timing {
    std::chrono::nanoseconds time;
    std::size_t position;
    std::uint32_t index;
    std::uint32_t repetition;
  };
  void keepIfSlow(const Timing& timing);
  std::vector<Timing> slowest_;  ///< the slowest few, slowest first
};

/// "0.12 ms", "12.34 ms", "1.23 s".
std::string formatDuration(std::chrono::nanoseconds time);

}  // namespace quor::driver
