/*
 * Turns the flags of a case's answer into an outcome, gives outcomes and flags their printed
 * names, and finds the fault signal that captured standard error names last. Outcomes beyond the
 * answer's flags (crashed, timed out, broken) are set elsewhere; outcomeOf only yields passed,
 * skipped, failed, leaked or logged errors.
 */
#include "case_result.hpp"

#include <csignal>

namespace quor::driver {

std::string_view outcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::passed:
      return "passed";
    case Outcome::skipped:
      return "skipped";
    case Outcome::failed:
      return "failed";
    case Outcome::leaked:
      return "leaked";
    case Outcome::errors_logged:
      return "logged errors";
    case Outcome::crashed:
      return "crashed";
    case Outcome::timed_out:
      return "timed out";
    case Outcome::broken:
      return "protocol error";
  }
  // Reached only for a value outside the eight named outcomes.
  return "?";
}

// Only passed and skipped leave the run good.
bool isBad(Outcome outcome) { return outcome != Outcome::passed && outcome != Outcome::skipped; }

// Order sets precedence: a case that failed and also skipped or leaked is failed, and skipped
// counts only when nothing worse is set.
Outcome outcomeOf(const Flags& flags) {
  if (flags.fail) return Outcome::failed;
  if (flags.leak) return Outcome::leaked;
  if (flags.errors_logged > 0) return Outcome::errors_logged;
  if (flags.skip) return Outcome::skipped;
  return Outcome::passed;
}

// A mark counts only at the very start or right after a newline; the latest one wins, so
// "Segmentation fault at address 0x…" at offset 0 followed by "Bus error at address 0x…" at offset
// 40 gives SIGBUS.
int faultSignalNamedIn(std::string_view stderr_text) {
  static constexpr std::pair<std::string_view, int> faults[] = {{"Segmentation fault", SIGSEGV},
                                                                {"Illegal instruction", SIGILL},
                                                                {"Bus error", SIGBUS},
                                                                {"Arithmetic exception", SIGFPE}};
  int named = 0;
  std::size_t named_at = 0;
  for (const auto& [name, signal] : faults) {
    const std::string mark = std::string(name) + " at address 0x";
    std::size_t at = stderr_text.rfind("\n" + mark);
    if (at != std::string_view::npos) {
      // Step past the newline so the offset is where the message starts, comparable with the
      // start-of-text case at 0.
      ++at;
    } else if (stderr_text.starts_with(mark)) {
      at = 0;
    } else {
      continue;
    }
    // named == 0 admits the first match even at offset 0.
    if (named == 0 || at > named_at) {
      named = signal;
      named_at = at;
    }
  }
  return named;
}

std::string describeFlags(const Flags& flags) {
  std::string text;
  auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if (flags.fail) add("fail");
  if (flags.skip) add("skip");
  if (flags.leak) add("leak");
  // Singular for one error, count and plural for more.
  if (flags.errors_logged == 1) add("1 error logged");
  if (flags.errors_logged > 1) add(std::to_string(flags.errors_logged) + " errors logged");
  return text;
}

}  // namespace quor::driver
