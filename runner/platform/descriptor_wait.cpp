/*
 * Turns a failed read or write into a retry decision, waiting in poll for EAGAIN.
 */
#include "descriptor_wait.hpp"

#include <poll.h>

#include <cerrno>

namespace quor::platform {

bool retryAfter(int fd, short events, int error) {
  if (error == EINTR) return true;
  if (error != EAGAIN && error != EWOULDBLOCK) return false;
  pollfd ready{fd, events, 0};
  for (;;) {
    // A timeout of -1 waits without limit.
    if (::poll(&ready, 1, -1) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace quor::platform
