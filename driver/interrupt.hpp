// SIGINT and SIGTERM as readable bytes: the handler writes the signal's
// number to a pipe the client polls with its servers' pipes, so the client
// stops at a point of its own choosing, ends its servers and reports.
#pragma once

namespace quor::driver {

/// Installs the handlers; answers the pipe's read end, or -1 on failure.
int installInterruptPipe();

}  // namespace quor::driver
