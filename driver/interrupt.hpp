// SIGINT and SIGTERM, taken only while the client waits for its servers: the
// signals stay blocked elsewhere and ppoll lets them in atomically, so the
// client stops at a point of its own choosing, ends its servers and reports.
#pragma once

#include <csignal>

namespace quor::driver {

struct Interrupts {
  /// The signal that arrived, or 0; set by the handler.
  const volatile std::sig_atomic_t* signal = nullptr;
  /// The mask to wait with: SIGINT and SIGTERM let in.
  const sigset_t* wait_mask = nullptr;
};

/// Blocks SIGINT and SIGTERM and installs their handler; false on failure.
bool installInterrupts(Interrupts& interrupts);

}  // namespace quor::driver
