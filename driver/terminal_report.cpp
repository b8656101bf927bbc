/*
 * Turns the scheduler's events into the report. Each finished case becomes one line, written in
 * report position order: a result that arrives early waits in pending_ until every position before
 * it is written. On a terminal, each flush erases and redraws a progress line; elsewhere, output
 * is held and written in batches. runStarted must come first, since lineOf, flush and runFinished
 * read the names, planned count and repeat it stores. runFinished writes whatever is still
 * waiting, then the counts and the slowest runs.
 */
#include "terminal_report.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quor::driver {
namespace {

// How many of the longest runs the summary lists; keepIfSlow never keeps more than this.
constexpr std::size_t slowest_shown = 5;

/// Off a terminal: the most held back, in bytes and in time.
constexpr std::size_t held_bytes = 32768;
constexpr std::chrono::milliseconds held_time{100};

// Every tag is padded to seven columns, the width of TIMEOUT, so the names after them line up.
const char* tag(Outcome outcome) {
  switch (outcome) {
    case Outcome::passed:
      return "PASS   ";
    case Outcome::skipped:
      return "SKIP   ";
    case Outcome::failed:
      return "FAIL   ";
    case Outcome::leaked:
      return "LEAK   ";
    case Outcome::errors_logged:
      return "ERRORS ";
    case Outcome::crashed:
      return "CRASH  ";
    case Outcome::timed_out:
      return "TIMEOUT";
    case Outcome::broken:
      return "BROKEN ";
  }
  return "?";
}

/// SGR colour of a tag: red for what failed, yellow for a timeout.
const char* colorOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::passed:
    case Outcome::skipped:
      return nullptr;
    case Outcome::timed_out:
      return "\x1b[33m";
    default:
      return "\x1b[31m";
  }
}

// Falls back to 80 columns when the ioctl fails, as it does off a terminal, or when it reports a
// width of zero.
std::size_t terminalWidth(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

/// At most `width` columns of UTF-8 text, counting one column per code point.
std::string clip(const std::string& text, std::size_t width) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes (10xxxxxx) start no code point, so they are not counted, and the cut
    // always lands on a lead byte. For example, width 2 on "a", a two-byte "é", then "b" keeps the
    // first three bytes.
    if ((static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) continue;
    if (++columns > width) return text.substr(0, i);
  }
  return text;
}

std::string signalName(int sig) {
  // sigabbrev_np gives the name without its SIG prefix, or null for a number it does not know.
  const char* name = sigabbrev_np(sig);
  return name ? "SIG" + std::string(name) : "signal " + std::to_string(sig);
}

}  // namespace

std::string formatDuration(std::chrono::nanoseconds time) {
  // Integers, rounded to hundredths: this runs once per result.
  const auto ns = static_cast<std::uint64_t>(time.count() < 0 ? 0 : time.count());
  // From 999,995,000 ns, rounding to hundredths of a millisecond would print 1000.00 ms, so
  // seconds are used instead. For example, 1,234,567 ns gives (1,234,567 + 5,000) / 10,000 = 123
  // hundredths, printed as "1.23 ms".
  const bool seconds = ns >= 999'995'000;
  const std::uint64_t hundredths = (ns + (seconds ? 5'000'000 : 5'000)) / (seconds ? 10'000'000 : 10'000);
  std::string text = std::to_string(hundredths / 100);
  text += '.';
  text += static_cast<char>('0' + hundredths % 100 / 10);
  text += static_cast<char>('0' + hundredths % 10);
  text += seconds ? " s" : " ms";
  return text;
}

TerminalReport::TerminalReport(int fd, bool terminal, bool color) : fd_(fd), terminal_(terminal), color_(color) {}

void TerminalReport::runStarted(const RunInfo& info) {
  info_ = info;
  if (info.seed) out_ += "Shuffled with --seed " + std::to_string(*info.seed) + "\n";
  flush();
}

void TerminalReport::caseStarted(const PlanItem& item) {
  // Holds the registry indices of the runs in flight, in start order; the progress line names the
  // front one.
  running_.push_back(item.index);
  if (terminal_) flush();
}

void TerminalReport::caseFinished(const CaseResult& result) {
  // Only the first match is removed, so when repetitions of one case overlap, each run still in
  // flight keeps one entry.
  if (auto it = std::find(running_.begin(), running_.end(), result.item.index); it != running_.end()) {
    running_.erase(it);
  }
  ++finished_;
  ++counts_[static_cast<std::size_t>(result.outcome)];
  keepIfSlow({result.time, result.item.position, result.item.index, result.item.repetition});
  // next_ is the report position written next. For example, results for positions 1 and 2 wait
  // while position 0 runs; when 0 arrives, all three are written and next_ becomes 3.
  if (result.item.position == next_) {
    // In order: written at once, not kept.
    out_ += lineOf(result);
    ++next_;
  } else {
    pending_.emplace(result.item.position, lineOf(result));
  }
  for (auto it = pending_.begin(); it != pending_.end() && it->first == next_; it = pending_.erase(it), ++next_) {
    out_ += it->second;
  }
  flushSoon();
}

void TerminalReport::keepIfSlow(const Timing& timing) {
  // The slowest first; among equal times, the earlier in the report.
  auto slower = [](const Timing& a, const Timing& b) {
    return a.time != b.time ? a.time > b.time : a.position < b.position;
  };
  // When the list is full, a run no slower than the last kept one is dropped without being
  // inserted.
  if (slowest_.size() == slowest_shown && !slower(timing, slowest_.back())) return;
  slowest_.insert(std::upper_bound(slowest_.begin(), slowest_.end(), timing, slower), timing);
  if (slowest_.size() > slowest_shown) slowest_.pop_back();
}

void TerminalReport::flushSoon() {
  // A held tail is checked only when a result arrives, so it waits for the next result or for
  // runFinished.
  if (terminal_ || out_.size() >= held_bytes || std::chrono::steady_clock::now() - last_flush_ >= held_time) flush();
}

std::string TerminalReport::lineOf(const CaseResult& result) const {
  std::string line;
  const char* color = color_ ? colorOf(result.outcome) : nullptr;
  if (color != nullptr) line += color;
  line += tag(result.outcome);
  if (color != nullptr) line += "\x1b[0m";
  line += ' ';
  line += result.name;
  if (info_.repeat > 1) {
    line += " #";
    line += std::to_string(result.item.repetition);
  }
  line += " (";
  line += formatDuration(result.time);
  line += ')';
  if (result.outcome == Outcome::passed || result.outcome == Outcome::skipped) {
    line += '\n';
    return line;
  }
  // A note from the run takes precedence over the description of its flags.
  const std::string why = result.note.empty() ? describeFlags(result.flags) : result.note;
  if (!why.empty()) line += ": " + why;
  line += '\n';
  // The server's standard error for this case, set off from the report.
  if (result.stderr_dropped > 0) {
    line += "    | [" + std::to_string(result.stderr_dropped) + " earlier bytes of standard error not kept]\n";
  }
  // A final newline adds no empty line, because `at` then equals the size and the loop stops.
  std::size_t at = 0;
  while (at < result.stderr_text.size()) {
    std::size_t end = result.stderr_text.find('\n', at);
    if (end == std::string::npos) end = result.stderr_text.size();
    line += "    | ";
    line.append(result.stderr_text, at, end - at);
    line += '\n';
    at = end + 1;
  }
  return line;
}

void TerminalReport::runFinished(const RunEnd& end) {
  running_.clear();
  // Results still waiting behind a case that never ran.
  for (const auto& [position, line] : pending_) out_ += line;
  pending_.clear();

  // The first count is always printed and labelled passed; each other outcome appears only when
  // its count is above zero.
  std::string counts = std::to_string(counts_[0]) + " passed";
  for (std::size_t o = 1; o < outcome_count; ++o) {
    if (counts_[o] > 0) counts += ", " + std::to_string(counts_[o]) + " " + std::string(outcomeName(Outcome(o)));
  }
  if (end.not_run > 0) counts += ", " + std::to_string(end.not_run) + " not run";
  out_ += "Ran " + std::to_string(finished_) + " of " + std::to_string(info_.planned) + " cases in " +
          formatDuration(end.wall) + " with " + std::to_string(info_.jobs) +
          (info_.jobs == 1 ? " server" : " servers") + ": " + counts + ".\n";
  if (end.fail_fast_stop) out_ += "Stopped after the first bad result (--fail-fast).\n";
  if (end.interrupted_by != 0) out_ += "Interrupted by " + signalName(end.interrupted_by) + ".\n";
  if (!end.error.empty()) out_ += "error: " + end.error + "\n";

  if (!slowest_.empty()) out_ += "Slowest:\n";
  for (std::size_t i = 0; i < slowest_.size(); ++i) {
    std::string name = (*info_.names)[slowest_[i].index];
    if (info_.repeat > 1) name += " #" + std::to_string(slowest_[i].repetition);
    char time[24];
    // Durations are right-aligned in 12 columns so the names form a column.
    std::snprintf(time, sizeof time, "%12s", formatDuration(slowest_[i].time).c_str());
    out_ += std::string(time) + "  " + name + "\n";
  }
  flush();
}

void TerminalReport::flush() {
  if (terminal_) {
    // Erase the progress line, write, draw it again while cases run.
    std::string progress;
    if (!running_.empty()) {
      // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + string here.
      progress += '[';
      progress += std::to_string(finished_);
      progress += '/';
      progress += std::to_string(info_.planned);
      progress += "] ";
      progress += (*info_.names)[running_.front()];
      if (running_.size() > 1) {
        progress += " (+";
        progress += std::to_string(running_.size() - 1);
        progress += " more)";
      }
      // One column is left free so that the line does not fill the terminal's width, where the
      // cursor could wrap to a new line.
      progress = clip(progress, terminalWidth(fd_) - 1);
    }
    // The carriage return and erase-line sequence clear the old progress line. It was left without
    // a newline so this flush can overwrite it.
    out_.insert(0, "\r\x1b[K");
    out_ += progress;
  }
  std::size_t done = 0;
  while (done < out_.size()) {
    const ssize_t n = ::write(fd_, out_.data() + done, out_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a report that cannot be written is lost, the run goes on
    done += static_cast<std::size_t>(n);
  }
  out_.clear();
  // flushSoon measures its 100 ms wait from this time.
  last_flush_ = std::chrono::steady_clock::now();
}

}  // namespace quor::driver
