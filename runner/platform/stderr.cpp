#include "stderr.hpp"

#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "descriptor_wait.hpp"
#include "progress.hpp"

namespace quor::platform {
namespace {
// Recursive: a panic or a fatal signal raised while a line is being written
// still gets its own message out.
std::recursive_mutex stderr_mutex;

// Bytes waiting for the next write (writeStderrBeforeNext), guarded by the
// lock. A fixed array: the fatal-signal handler may be the next writer.
char waiting[16];
std::size_t waiting_len = 0;

// Writes all of parts[0] then parts[1], retrying short writes; a failed
// write loses the rest.
void writeAll(iovec (&parts)[2]) {
  std::size_t first = 0;
  for (;;) {
    while (first < 2 && parts[first].iov_len == 0) ++first;
    if (first == 2) return;
    const ssize_t n = ::writev(STDERR_FILENO, parts + first, static_cast<int>(2 - first));
    if (n < 0 && retryAfter(STDERR_FILENO, POLLOUT, errno)) continue;
    if (n <= 0) return;
    for (auto done = static_cast<std::size_t>(n); done > 0; ++first) {
      const std::size_t taken = std::min(done, parts[first].iov_len);
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + taken;
      parts[first].iov_len -= taken;
      done -= taken;
      if (parts[first].iov_len != 0) break;
    }
  }
}
}  // namespace

StderrLock::StderrLock() {
  stderr_mutex.lock();
  progress::clearLocked();
}

StderrLock::~StderrLock() { stderr_mutex.unlock(); }

void StderrLock::write(std::string_view bytes) {
  iovec parts[2] = {{waiting, waiting_len}, {const_cast<char*>(bytes.data()), bytes.size()}};
  waiting_len = 0;
  writeAll(parts);
}

void writeStderr(std::string_view bytes) {
  StderrLock lock;
  lock.write(bytes);
}

void writeStderrBeforeNext(std::string_view bytes) {
  StderrLock lock;
  if (bytes.size() > sizeof waiting - waiting_len) {
    lock.write(bytes);
    return;
  }
  std::memcpy(waiting + waiting_len, bytes.data(), bytes.size());
  waiting_len += bytes.size();
}

bool stderrIsTerminal() {
  static const bool is_tty = ::isatty(STDERR_FILENO) == 1;
  return is_tty;
}

}  // namespace quor::platform
