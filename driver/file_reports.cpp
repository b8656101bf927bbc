#include "file_reports.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "text_escape.hpp"

namespace quor::driver {
namespace {

std::string secondsText(std::chrono::nanoseconds time) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(time.count()) / 1e9);
  return text;
}

/// "quor_physics.test.Physics: Damping force" -> {"quor_physics", "Physics: Damping force"}.
std::pair<std::string, std::string> splitName(std::string_view name, std::string_view fallback_class) {
  constexpr std::string_view mark = ".test.";
  const std::size_t at = name.find(mark);
  if (at == std::string_view::npos || at == 0) return {std::string(fallback_class), std::string(name)};
  return {std::string(name.substr(0, at)), std::string(name.substr(at + mark.size()))};
}

std::string baseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stderrWithDrops(const CaseResult& r) {
  std::string text = r.stderr_text;
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + string here.
  if (r.stderr_dropped > 0) {
    text += '[';
    text += std::to_string(r.stderr_dropped);
    text += " more bytes of standard error not kept]\n";
  }
  return text;
}

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  return text;
}

void put(std::FILE* file, const std::string& text) { std::fwrite(text.data(), 1, text.size(), file); }

}  // namespace

const std::vector<CaseResult>& CollectingReport::sorted() {
  std::sort(results_.begin(), results_.end(),
            [](const CaseResult& a, const CaseResult& b) { return a.item.position < b.item.position; });
  return results_;
}

void JunitReport::runFinished(const RunEnd& end) {
  const std::vector<CaseResult>& results = sorted();
  std::size_t failures = 0, errors = 0, skipped = 0;
  for (const CaseResult& r : results) {
    if (r.outcome == Outcome::crashed || r.outcome == Outcome::timed_out || r.outcome == Outcome::broken) {
      ++errors;
    } else if (isBad(r.outcome)) {
      ++failures;
    } else if (r.outcome == Outcome::skipped) {
      ++skipped;
    }
  }
  const std::string suite = baseName(info_.program);
  const std::string counts = " tests=\"" + std::to_string(results.size()) + "\" failures=\"" +
                             std::to_string(failures) + "\" errors=\"" + std::to_string(errors) + "\" skipped=\"" +
                             std::to_string(skipped) + "\" time=\"" + secondsText(end.wall) + "\"";
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<testsuites name=\"" + xmlEscape(suite) + "\"" + counts + ">\n";
  out += "  <testsuite name=\"" + xmlEscape(suite) + "\"" + counts + " timestamp=\"" + utcNow() + "\">\n";
  if (!end.error.empty() || end.interrupted_by != 0) {
    std::string why = end.error.empty() ? "interrupted by signal " + std::to_string(end.interrupted_by) : end.error;
    out += "    <properties><property name=\"run_stopped\" value=\"" + xmlEscape(why) + "\"/></properties>\n";
  }
  for (const CaseResult& r : results) {
    auto [classname, name] = splitName(r.name, suite);
    if (info_.repeat > 1) name += " #" + std::to_string(r.item.repetition);
    out += "    <testcase classname=\"" + xmlEscape(classname) + "\" name=\"" + xmlEscape(name) + "\" time=\"" +
           secondsText(r.time) + "\"";
    const std::string err = stderrWithDrops(r);
    const std::string why = r.note.empty() ? describeFlags(r.flags) : r.note;
    const std::string message = xmlEscape(std::string(outcomeName(r.outcome)) + (why.empty() ? "" : ": " + why));
    if (!isBad(r.outcome) && r.outcome != Outcome::skipped && err.empty()) {
      out += "/>\n";
      continue;
    }
    out += ">\n";
    if (r.outcome == Outcome::skipped) out += "      <skipped/>\n";
    if (isBad(r.outcome)) {
      const bool error =
          r.outcome == Outcome::crashed || r.outcome == Outcome::timed_out || r.outcome == Outcome::broken;
      const std::string element = error ? "error" : "failure";
      out += "      <" + element + " message=\"" + message + "\" type=\"" + xmlEscape(outcomeName(r.outcome)) + "\">" +
             xmlEscape(err) + "</" + element + ">\n";
    } else if (!err.empty()) {
      out += "      <system-err>" + xmlEscape(err) + "</system-err>\n";
    }
    out += "    </testcase>\n";
  }
  out += "  </testsuite>\n</testsuites>\n";
  put(file_, out);
  std::fflush(file_);
}

void JsonReport::runFinished(const RunEnd& end) {
  std::string out = "{\"program\": \"" + jsonEscape(info_.program) + "\", \"seed\": ";
  out += info_.seed ? std::to_string(*info_.seed) : "null";
  out += ", \"jobs\": " + std::to_string(info_.jobs) + ", \"repeat\": " + std::to_string(info_.repeat);
  out += ", \"wall_seconds\": " + secondsText(end.wall);
  out += ", \"not_run\": " + std::to_string(end.not_run);
  out += ", \"interrupted_by\": " + std::to_string(end.interrupted_by);
  out += ", \"error\": " + (end.error.empty() ? std::string("null") : "\"" + jsonEscape(end.error) + "\"");
  out += ",\n\"results\": [";
  bool first = true;
  for (const CaseResult& r : sorted()) {
    out += first ? "\n" : ",\n";
    first = false;
    out += "{\"name\": \"" + jsonEscape(r.name) + "\", \"index\": " + std::to_string(r.item.index) +
           ", \"repetition\": " + std::to_string(r.item.repetition) + ", \"outcome\": \"" +
           std::string(outcomeName(r.outcome)) + "\"" + ", \"fail\": " + (r.flags.fail ? "true" : "false") +
           ", \"skip\": " + (r.flags.skip ? "true" : "false") + ", \"leak\": " + (r.flags.leak ? "true" : "false") +
           ", \"errors_logged\": " + std::to_string(r.flags.errors_logged) +
           ", \"time_seconds\": " + secondsText(r.time) + ", \"note\": \"" + jsonEscape(r.note) + "\", \"stderr\": \"" +
           jsonEscape(r.stderr_text) + "\", \"stderr_dropped\": " + std::to_string(r.stderr_dropped) + "}";
  }
  out += "\n]}\n";
  put(file_, out);
  std::fflush(file_);
}

}  // namespace quor::driver
