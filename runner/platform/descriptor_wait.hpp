// Standard input, output and error may be non-blocking pipes or sockets,
// handed over that way by whoever started the process. For them EAGAIN is no
// failure: it means "not now", and the call is made again once the descriptor
// is ready.
#pragma once

namespace quor::platform {

/// After a read or write on fd failed with `error` (errno): true when the
/// call is to be made again. EINTR retries at once; EAGAIN waits (poll) until
/// fd is ready for `events` (POLLIN, POLLOUT) or reports an error or hang-up,
/// which the repeated call then returns. Anything else is a real failure.
bool retryAfter(int fd, short events, int error);

}  // namespace quor::platform
