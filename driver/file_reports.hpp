// The machine-readable reports: JUnit XML as common CI systems read it, and
// JSON with one object per result, both in report order. Each result is
// formatted as it arrives and set aside in a spill file, so memory does not
// grow with the number of results; when the run ends (an interrupted or
// failed one included) the report is put together in order and committed.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "case_result.hpp"
#include "report_file.hpp"

namespace quor::driver {

/// Formatted results, kept on disk by position until the run ends.
class SpilledResults {
 public:
  SpilledResults();
  ~SpilledResults();
  SpilledResults(const SpilledResults&) = delete;
  SpilledResults& operator=(const SpilledResults&) = delete;

  void add(std::size_t position, const std::string& text);
  /// Calls emit(position, text) in position order, then forgets them.
  void inOrder(const std::function<void(std::size_t, const std::string&)>& emit);
  /// An error of the spill file, or empty.
  const std::string& error() const { return error_; }

 private:
  struct Piece {
    std::size_t position;
    std::uint64_t offset;
    std::size_t size;
  };
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
  std::vector<Piece> pieces_;
  std::string error_;
  std::string read(const Piece& piece);
};

/// Writes one report file from the events of a run. commitError() tells
/// whether the file was written completely.
class FileReport : public Reporter {
 public:
  explicit FileReport(ReportFile& file) : file_(file) {}
  void runStarted(const RunInfo& info) override { info_ = info; }
  void caseFinished(const CaseResult& result) override;
  void runFinished(const RunEnd& end) override;
  const std::string& commitError() const { return commit_error_; }

 protected:
  virtual std::string formatResult(const CaseResult& result) = 0;
  /// Everything before the results, and after them.
  virtual std::string head(const RunEnd& end) = 0;
  virtual std::string tail(const RunEnd& end) = 0;
  /// The entry of a planned run that never ran; empty for none.
  virtual std::string notRun(const PlanItem&, const RunEnd&) { return {}; }
  /// Written between two entries.
  virtual std::string_view separator() const { return {}; }

  RunInfo info_;
  std::size_t results_ = 0;

 private:
  ReportFile& file_;
  SpilledResults spilled_;
  std::string commit_error_;
};

/// <testsuites> with one <testsuite> for the program and a <testcase> per
/// result: classname is the module (the name before ".test."), a failure is
/// <failure>, a crash, timeout or protocol error <error>, a skip <skipped>
/// with its reason (also for each planned run that never started); the
/// standard error is the failure's text or <system-err>.
class JunitReport : public FileReport {
 public:
  using FileReport::FileReport;

 private:
  std::string formatResult(const CaseResult& result) override;
  std::string head(const RunEnd& end) override;
  std::string tail(const RunEnd&) override { return "  </testsuite>\n</testsuites>\n"; }
  std::string notRun(const PlanItem& item, const RunEnd& end) override;
  std::string testcase(const PlanItem& item) const;

  std::size_t failures_ = 0, errors_ = 0, skipped_ = 0;
};

/// {"program", "seed", "jobs", "repeat", "wall_seconds", "not_run",
/// "interrupted_by", "error", "results": [{"name", "index", "repetition",
/// "outcome", "fail", "skip", "leak", "errors_logged", "signal",
/// "time_seconds", "note", "stderr", "stderr_dropped"}, ...]}.
class JsonReport : public FileReport {
 public:
  using FileReport::FileReport;

 private:
  std::string formatResult(const CaseResult& result) override;
  std::string head(const RunEnd& end) override;
  std::string tail(const RunEnd&) override { return "\n]}\n"; }
  std::string_view separator() const override { return ","; }
};

}  // namespace quor::driver
