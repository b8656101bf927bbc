/*
 * Builds the JUnit XML and JSON report files from run events. FileReport gets runStarted, then
 * caseFinished for each result, then runFinished. Each result is formatted at once by the subclass
 * and appended to a SpilledResults temporary file, keyed by its plan position. At runFinished the
 * head is written, and the stored pieces are read back in position order. Planned runs without a
 * result are interleaved as notRun entries. The tail follows, and the ReportFile is committed
 * unless the spill file had an error. JunitReport counts failures, errors and skips inside
 * formatResult, so its head, written after the last result, has final counts.
 */
#include "file_reports.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "text_escape.hpp"

namespace quor::driver {
namespace {

// Nanoseconds become seconds with six decimals; for example 1500000 ns gives "0.001500".
std::string secondsText(std::chrono::nanoseconds time) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(time.count()) / 1e9);
  return text;
}

/// "quor_physics.test.Physics: Damping force" -> {"quor_physics", "Physics: Damping force"}.
std::pair<std::string, std::string> splitName(std::string_view name, std::string_view fallback_class) {
  // Only the first ".test." splits the name. A name starting with it, or lacking it, keeps the
  // whole name and takes the fallback as its class.
  constexpr std::string_view mark = ".test.";
  const std::size_t at = name.find(mark);
  if (at == std::string_view::npos || at == 0) return {std::string(fallback_class), std::string(name)};
  return {std::string(name.substr(0, at)), std::string(name.substr(at + mark.size()))};
}

// "/usr/bin/foo" gives "foo"; a path without a slash comes back whole.
std::string baseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stderrWithCut(const CaseResult& r) {
  std::string text;
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + string here.
  if (r.stderr_dropped > 0) {
    text += '[';
    text += std::to_string(r.stderr_dropped);
    text += " earlier bytes of standard error not kept]\n";
  }
  text += r.stderr_text;
  return text;
}

// The time is UTC, written without a zone suffix.
std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  return text;
}

// These outcomes go into JUnit's error element; other bad outcomes go into failure.
bool isError(Outcome o) { return o == Outcome::crashed || o == Outcome::timed_out || o == Outcome::broken; }

// The first reason that applies wins. The result is empty for a run that ended normally.
std::string whyStopped(const RunEnd& end) {
  if (!end.error.empty()) return end.error;
  if (end.interrupted_by != 0) return "interrupted by signal " + std::to_string(end.interrupted_by);
  if (end.fail_fast_stop) return "stopped after the first bad result (--fail-fast)";
  return {};
}

}  // namespace

SpilledResults::SpilledResults() : file_(std::tmpfile()) {
  // With no file, add and inOrder do nothing, and runFinished sees the error and discards the
  // report.
  if (file_ == nullptr) error_ = std::string("cannot create a temporary file: ") + std::strerror(errno);
}

SpilledResults::~SpilledResults() {
  if (file_ != nullptr) std::fclose(file_);
}

void SpilledResults::add(std::size_t position, const std::string& text) {
  if (file_ == nullptr) return;
  // Only the first error is kept, and the piece is recorded even when the write fails.
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() && error_.empty()) {
    error_ = std::string("cannot write a temporary file: ") + std::strerror(errno);
  }
  // Each piece starts where the previous one ended; for example, sizes 10 and 7 give offsets 0 and
  // 10.
  pieces_.push_back({position, size_, text.size()});
  size_ += text.size();
}

std::string SpilledResults::read(const Piece& piece) {
  std::string text(piece.size, '\0');
  // pread reads the descriptor directly, past stdio's buffer, which is why inOrder flushes first.
  if (piece.size > 0 && ::pread(::fileno(file_), text.data(), piece.size, static_cast<off_t>(piece.offset)) !=
                            static_cast<ssize_t>(piece.size)) {
    if (error_.empty()) error_ = "cannot read back a temporary file";
  }
  return text;
}

void SpilledResults::inOrder(const std::function<void(std::size_t, const std::string&)>& emit) {
  if (file_ == nullptr) return;
  // Without the flush, pieces still in stdio's buffer would read back short.
  if (std::fflush(file_) != 0 && error_.empty()) {
    error_ = std::string("cannot write a temporary file: ") + std::strerror(errno);
  }
  std::sort(pieces_.begin(), pieces_.end(), [](const Piece& a, const Piece& b) { return a.position < b.position; });
  for (const Piece& piece : pieces_) emit(piece.position, read(piece));
  pieces_.clear();
}

void FileReport::caseFinished(const CaseResult& result) {
  ++results_;
  // results_ is compared with the plan size later to tell whether any planned run never got a
  // result.
  spilled_.add(result.item.position, formatResult(result));
}

void FileReport::runFinished(const RunEnd& end) {
  // head runs after every caseFinished, so JUnit's counters are final when it writes them.
  file_.write(head(end));
  // The planned runs that never started, by position, between the results.
  std::vector<PlanItem> planned;
  // The plan is copied and sorted only when some runs lack a result. For example, with 5 planned
  // and 3 results, 2 notRun entries come out.
  if (info_.plan != nullptr && results_ < info_.plan->size()) {
    planned = *info_.plan;
    std::sort(planned.begin(), planned.end(),
              [](const PlanItem& a, const PlanItem& b) { return a.position < b.position; });
  }
  bool first = true;
  // Empty entries are dropped before the separator is written, so JSON's empty notRun adds no
  // stray comma.
  auto put = [&](const std::string& entry) {
    if (entry.empty()) return;
    if (!first) file_.write(separator());
    file_.write(entry);
    first = false;
  };
  std::size_t next = 0;
  auto notRunBefore = [&](std::size_t position) {
    // Emits each planned run whose position comes before the given one, and advances next past
    // them.
    for (; next < planned.size() && planned[next].position < position; ++next) put(notRun(planned[next], end));
  };
  spilled_.inOrder([&](std::size_t position, const std::string& text) {
    notRunBefore(position);
    // The planned item that matches this result is stepped over, so it is not also reported as not
    // run.
    if (next < planned.size() && planned[next].position == position) ++next;
    put(text);
  });
  // SIZE_MAX puts out the planned runs after the last result.
  notRunBefore(SIZE_MAX);
  file_.write(tail(end));
  // A spill error means results may be missing, so the report is discarded instead of committed.
  commit_error_ = spilled_.error().empty() ? file_.commit() : "cannot write " + file_.path() + ": " + spilled_.error();
  if (!spilled_.error().empty()) file_.discard();
}

std::string JunitReport::testcase(const PlanItem& item) const {
  auto [classname, name] = splitName((*info_.names)[item.index], baseName(info_.program));
  // With repeats, each run gets its repetition in the name, for example " #2", so the names
  // differ.
  if (info_.repeat > 1) name += " #" + std::to_string(item.repetition);
  return "    <testcase classname=\"" + xmlEscape(classname) + "\" name=\"" + xmlEscape(name) + "\"";
}

std::string JunitReport::formatResult(const CaseResult& r) {
  std::string out = testcase(r.item) + " time=\"" + secondsText(r.time) + "\"";
  const std::string err = stderrWithCut(r);
  // The note, when present, is used in place of the flag description.
  const std::string why = r.note.empty() ? describeFlags(r.flags) : r.note;
  const std::string message = xmlEscape(std::string(outcomeName(r.outcome)) + (why.empty() ? "" : ": " + why));
  if (isError(r.outcome)) {
    ++errors_;
  } else if (isBad(r.outcome)) {
    ++failures_;
  } else if (r.outcome == Outcome::skipped) {
    ++skipped_;
  }
  // A passing or otherwise good result with no standard error is a single self-closing element.
  if (!isBad(r.outcome) && r.outcome != Outcome::skipped && err.empty()) return out + "/>\n";
  out += ">\n";
  if (r.outcome == Outcome::skipped) out += "      <skipped message=\"the case skipped itself\"/>\n";
  if (isBad(r.outcome)) {
    const std::string element = isError(r.outcome) ? "error" : "failure";
    out += "      <" + element + " message=\"" + message + "\" type=\"" + xmlEscape(outcomeName(r.outcome)) + "\">" +
           xmlEscape(err) + "</" + element + ">\n";
  } else if (!err.empty()) {
    out += "      <system-err>" + xmlEscape(err) + "</system-err>\n";
  }
  return out + "    </testcase>\n";
}

std::string JunitReport::notRun(const PlanItem& item, const RunEnd& end) {
  return testcase(item) + " time=\"0.000000\">\n      <skipped message=\"" + xmlEscape("not run: " + whyStopped(end)) +
         "\"/>\n    </testcase>\n";
}

std::string JunitReport::head(const RunEnd& end) {
  // Runs that never started are added both to tests and to skipped. For example, with 10 planned
  // and 7 results, tests is 10 and skipped is skipped_ + 3.
  const std::size_t not_run =
      info_.plan != nullptr && results_ < info_.plan->size() ? info_.plan->size() - results_ : 0;
  const std::string suite = baseName(info_.program);
  const std::string counts = " tests=\"" + std::to_string(results_ + not_run) + "\" failures=\"" +
                             std::to_string(failures_) + "\" errors=\"" + std::to_string(errors_) + "\" skipped=\"" +
                             std::to_string(skipped_ + not_run) + "\" time=\"" + secondsText(end.wall) + "\"";
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<testsuites name=\"" + xmlEscape(suite) + "\"" + counts + ">\n";
  out += "  <testsuite name=\"" + xmlEscape(suite) + "\"" + counts + " timestamp=\"" + utcNow() + "\">\n";
  // A fail-fast stop adds no property here, although whyStopped gives it a reason.
  if (!end.error.empty() || end.interrupted_by != 0) {
    out +=
        "    <properties><property name=\"run_stopped\" value=\"" + xmlEscape(whyStopped(end)) + "\"/></properties>\n";
  }
  return out;
}

std::string JsonReport::head(const RunEnd& end) {
  std::string out = "{\"program\": \"" + jsonEscape(info_.program) + "\", \"seed\": ";
  // When no seed is set, the seed is written as JSON null.
  out += info_.seed ? std::to_string(*info_.seed) : "null";
  out += ", \"jobs\": " + std::to_string(info_.jobs) + ", \"repeat\": " + std::to_string(info_.repeat);
  out += ", \"wall_seconds\": " + secondsText(end.wall);
  out += ", \"not_run\": " + std::to_string(end.not_run);
  out += ", \"interrupted_by\": " + std::to_string(end.interrupted_by);
  out += ", \"error\": " + (end.error.empty() ? std::string("null") : "\"" + jsonEscape(end.error) + "\"");
  return out + ",\n\"results\": [";
}

std::string JsonReport::formatResult(const CaseResult& r) {
  // The standard error goes out without the cut note; stderr_dropped carries the count as its own
  // field.
  return "\n{\"name\": \"" + jsonEscape(r.name) + "\", \"index\": " + std::to_string(r.item.index) +
         ", \"repetition\": " + std::to_string(r.item.repetition) + ", \"outcome\": \"" +
         std::string(outcomeName(r.outcome)) + "\"" + ", \"fail\": " + (r.flags.fail ? "true" : "false") +
         ", \"skip\": " + (r.flags.skip ? "true" : "false") + ", \"leak\": " + (r.flags.leak ? "true" : "false") +
         ", \"errors_logged\": " + std::to_string(r.flags.errors_logged) + ", \"signal\": " + std::to_string(r.signal) +
         ", \"time_seconds\": " + secondsText(r.time) + ", \"note\": \"" + jsonEscape(r.note) + "\", \"stderr\": \"" +
         jsonEscape(r.stderr_text) + "\", \"stderr_dropped\": " + std::to_string(r.stderr_dropped) + "}";
}

}  // namespace quor::driver
