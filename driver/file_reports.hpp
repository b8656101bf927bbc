// The machine-readable reports, written when the run ends (an interrupted
// run included): JUnit XML as common CI systems read it, and JSON with one
// object per result. Both list results in report order.
#pragma once

#include <cstdio>
#include <vector>

#include "case_result.hpp"

namespace quor::driver {

/// Keeps every result for a report written at the end.
class CollectingReport : public Reporter {
 public:
  void runStarted(const RunInfo& info) override { info_ = info; }
  void caseFinished(const CaseResult& result) override { results_.push_back(result); }

 protected:
  /// The results in report order.
  const std::vector<CaseResult>& sorted();
  RunInfo info_;

 private:
  std::vector<CaseResult> results_;
};

/// <testsuites> with one <testsuite> for the program and a <testcase> per
/// result: classname is the module (the name before ".test."), a failure is
/// <failure>, a crash, timeout or protocol error <error>, a skip <skipped/>;
/// the standard error is the failure's text or <system-err>.
class JunitReport : public CollectingReport {
 public:
  explicit JunitReport(std::FILE* file) : file_(file) {}
  void runFinished(const RunEnd& end) override;

 private:
  std::FILE* file_;
};

/// {"program", "seed", "jobs", "repeat", "wall_seconds", "not_run",
/// "interrupted_by", "error", "results": [{"name", "index", "repetition",
/// "outcome", "fail", "skip", "leak", "errors_logged", "time_seconds",
/// "note", "stderr", "stderr_dropped"}, ...]}.
class JsonReport : public CollectingReport {
 public:
  explicit JsonReport(std::FILE* file) : file_(file) {}
  void runFinished(const RunEnd& end) override;

 private:
  std::FILE* file_;
};

}  // namespace quor::driver
