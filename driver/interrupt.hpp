// SIGINT, SIGTERM, SIGHUP (the terminal closed) and SIGQUIT, taken only while
// the client waits for its servers: the signals stay blocked elsewhere and
// ppoll lets them in atomically, so the client stops at a point of its own
// choosing, ends its servers and reports.
#pragma once

#include <csignal>

namespace quor::driver {

inline constexpr int interrupt_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

struct Interrupts {
  /// The signal that arrived, or 0; set by the handler.
  const volatile std::sig_atomic_t* signal = nullptr;
  /// The mask to wait with: the interrupt signals let in.
  const sigset_t* wait_mask = nullptr;
};

/// Blocks the interrupt signals and installs their handler; false on failure.
bool installInterrupts(Interrupts& interrupts);

}  // namespace quor::driver
