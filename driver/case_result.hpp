// What the client core tells its reporters: a run starts, a case starts, a
// case ends with its result, the run ends. The outcomes are those of the
// terminal run plus the three only a client can see: crashed, timed out,
// and an answer that breaks the protocol.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol_codec.hpp"
#include "selection.hpp"

namespace quor::driver {

enum class Outcome : std::uint8_t {
  passed,         ///< no flag set
  skipped,        ///< the case skipped itself; does not count against the run
  failed,         ///< a check failed (may also have leaked or logged)
  leaked,         ///< passed, but its checking allocator found a leak
  errors_logged,  ///< passed, but logged at error level
  crashed,        ///< its server ended while it ran (panic, signal, exit)
  timed_out,      ///< still running at --timeout; killed with its server
  broken,         ///< its server answered against the protocol
};

inline constexpr std::size_t outcome_count = 8;

/// "passed", "timed out", ...
std::string_view outcomeName(Outcome outcome);
/// Whether the outcome makes the run fail.
bool isBad(Outcome outcome);

struct CaseResult {
  PlanItem item;
  std::string_view name;  ///< the registered name, owned by the run
  Outcome outcome = Outcome::passed;
  Flags flags;  ///< as answered; all clear when there was no answer
  std::chrono::nanoseconds time{0};
  /// Why a crashed, timed-out or broken case has no answer.
  std::string note;
  /// The signal a crashed case died of, or 0.
  int signal = 0;
  /// What the server wrote to standard error while the case ran.
  std::string stderr_text;
  std::uint64_t stderr_dropped = 0;  ///< bytes cut from its front
};

/// The signal that a fatal-signal message of the runner names last in
/// `stderr_text` ("Segmentation fault at address 0x..."), or 0.
int faultSignalNamedIn(std::string_view stderr_text);

/// The outcome the flags of an answer give.
Outcome outcomeOf(const Flags& flags);

/// "fail, leak, 2 errors logged"; empty when no flag is set.
std::string describeFlags(const Flags& flags);

struct RunInfo {
  std::string program;
  const std::vector<std::string>* names = nullptr;
  std::size_t planned = 0;
  /// The runs in the order they are handed out; null before a plan exists.
  const std::vector<PlanItem>* plan = nullptr;
  std::uint32_t repeat = 1;
  unsigned jobs = 1;
  std::optional<std::uint64_t> seed;
};

struct RunEnd {
  std::chrono::nanoseconds wall{0};
  std::size_t not_run = 0;
  int interrupted_by = 0;  ///< the signal that stopped the run, or 0
  bool fail_fast_stop = false;
  std::string error;  ///< a server that could not be started or spoke garbage
};

/// Consumes the events of a run. Every event is optional to handle.
class Reporter {
 public:
  virtual ~Reporter() = default;
  virtual void runStarted(const RunInfo&) {}
  virtual void caseStarted(const PlanItem&) {}
  virtual void caseFinished(const CaseResult&) {}
  virtual void runFinished(const RunEnd&) {}
  /// Nothing happened for a while: write out what is held back.
  virtual void quiet() {}
};

}  // namespace quor::driver
