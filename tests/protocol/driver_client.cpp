/*
 * Builds and parses the runner's frames (a little-endian 32-bit tag and body length, then the
 * body) and drives one runner process. DriverProcess spawns it with standard input and output on
 * two pipes or on one socket pair, and standard error in an unlinked temporary file. Tests write
 * requests with send or sendByteByByte and read answers with readMessage, readExactly or
 * readToEnd, each bounded by timeout. wait reaps the child once and caches how it ended; the
 * destructor kills the child only if wait never reaped it.
 */
#include "driver_client.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace quor::test {

// Least significant byte first: 0x01020304 becomes 04 03 02 01.
void putLe32(ByteString& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t getLe32(const ByteString& bytes, std::size_t at) {
  // at() throws if fewer than four bytes follow `at`.
  return std::uint32_t{bytes.at(at)} | std::uint32_t{bytes.at(at + 1)} << 8 | std::uint32_t{bytes.at(at + 2)} << 16 |
         std::uint32_t{bytes.at(at + 3)} << 24;
}

// The length is written as given, so tests can announce a body they never send.
ByteString header(std::uint32_t tag, std::uint32_t bytes_len) {
  ByteString out;
  putLe32(out, tag);
  putLe32(out, bytes_len);
  return out;
}

ByteString frame(std::uint32_t tag, const ByteString& body) {
  ByteString out = header(tag, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

ByteString runTestRequest(std::uint32_t index) {
  ByteString body;
  putLe32(body, index);
  return frame(5, body);
}

ByteString queryMetadataRequest() { return frame(4); }
ByteString exitRequest() { return frame(0); }

ByteString operator+(ByteString a, const ByteString& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// 8 header bytes plus this 6-byte body make the 14 bytes read first.
ByteString versionMessage() { return frame(0, {'0', '.', '1', '3', '.', '0'}); }

namespace {

// Setup failures abort the whole test process with the errno text.
void check(bool ok, const char* what) {
  if (!ok) {
    std::perror(what);
    std::abort();
  }
}

}  // namespace

DriverProcess::DriverProcess(const std::string& path, Options options) {
  // A runner that has gone away must show up as a failed write here, not end
  // the test process.
  std::signal(SIGPIPE, SIG_IGN);

  int in[2];
  int out[2];
  if (options.socket) {
    int ends[2];
    // ends[1] becomes the runner's standard input and output, ends[0] the driver's. CLOEXEC keeps
    // every descriptor here out of the child, which gets only the dup2 copies.
    check(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0, "socketpair");
    const int smallest = 1;  // the kernel raises it to its minimum
    // Set on the runner's end, so its writes fill the socket quickly.
    check(::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &smallest, sizeof smallest) == 0, "setsockopt");
    in[0] = ends[1];
    // Separate descriptors let closeInput, closeOutput and the closes after spawning each close
    // their own copy.
    out[1] = ::fcntl(ends[1], F_DUPFD_CLOEXEC, 0);
    in[1] = ::fcntl(ends[0], F_DUPFD_CLOEXEC, 0);
    out[0] = ends[0];
    check(out[1] >= 0 && in[1] >= 0, "fcntl");
  } else {
    check(::pipe2(in, O_CLOEXEC) == 0, "pipe2");
    check(::pipe2(out, O_CLOEXEC) == 0, "pipe2");
  }
  // The flag lives in the open file, so the runner inherits it; on a socket
  // both directions share it.
  const auto setNonblocking = [](int fd) {
    check(::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0, "fcntl");
  };
  if (options.nonblocking_input) setNonblocking(in[0]);
  if (options.nonblocking_output) setNonblocking(out[1]);
  socket_ = options.socket;
  char name[] = "/tmp/quor-driver-stderr-XXXXXX";
  // Unlinked at once: the file lives only while descriptors remain, and stderrText reads it
  // through its descriptor.
  stderr_file_ = ::mkostemp(name, O_CLOEXEC);
  check(stderr_file_ >= 0, "mkostemp");
  ::unlink(name);
  if (options.stdout_reader_gone) {
    // No reader exists anywhere: the runner's very first write fails.
    ::close(out[0]);
    out[0] = -1;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, stderr_file_, STDERR_FILENO);
  std::string arg0 = path;
  std::string arg1 = "--listen=-";
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  check(::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ) == 0, "posix_spawn");
  posix_spawn_file_actions_destroy(&actions);

  ::close(in[0]);
  ::close(out[1]);
  // With the runner's ends closed, the driver holds only these two, so closing stdin_fd_ gives the
  // runner end of input.
  stdin_fd_ = in[1];
  stdout_fd_ = out[0];
}

DriverProcess::~DriverProcess() {
  closeInput();
  // A child that wait already reaped is left alone, since its pid may already belong to another
  // process.
  if (!ending_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (stdout_fd_ >= 0) ::close(stdout_fd_);
  ::close(stderr_file_);
}

bool DriverProcess::send(const ByteString& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(stdin_fd_, bytes.data() + done, bytes.size() - done);
    // Zero or an error, such as a runner no longer reading with SIGPIPE ignored, or input already
    // closed, ends the send.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool DriverProcess::sendByteByByte(const ByteString& bytes) {
  for (const std::uint8_t byte : bytes) {
    if (!send({byte})) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void DriverProcess::closeInput() {
  if (stdin_fd_ < 0) return;
  // On a socket the output side shares the connection: only this direction
  // ends.
  if (socket_) ::shutdown(stdin_fd_, SHUT_WR);
  ::close(stdin_fd_);
  // Set to -1 so repeat calls and the destructor do nothing.
  stdin_fd_ = -1;
}

void DriverProcess::closeOutput() {
  if (stdout_fd_ < 0) return;
  if (socket_) ::shutdown(stdout_fd_, SHUT_RD);
  ::close(stdout_fd_);
  stdout_fd_ = -1;
}

std::optional<ByteString> DriverProcess::readExactly(std::size_t n) {
  ByteString out(n);
  std::size_t done = 0;
  // One deadline covers all n bytes, not each read.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (done < n) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Time left is truncated to whole milliseconds, so under 1 ms counts as expired.
    if (left.count() <= 0) return std::nullopt;
    pollfd p{stdout_fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    const ssize_t got = ::read(stdout_fd_, out.data() + done, n - done);
    // 0 is end of output; the bytes gathered so far are dropped.
    if (got <= 0) return std::nullopt;
    done += static_cast<std::size_t>(got);
  }
  return out;
}

std::optional<Message> DriverProcess::readMessage() {
  // Header and body each get their own deadline, so a whole message may take up to twice the
  // timeout.
  const std::optional<ByteString> head = readExactly(8);
  if (!head) return std::nullopt;
  Message message{getLe32(*head, 0), {}};
  const std::optional<ByteString> body = readExactly(getLe32(*head, 4));
  if (!body) return std::nullopt;
  message.body = *body;
  return message;
}

// Returns what arrived on end of output, error or timeout alike; callers cannot tell which.
ByteString DriverProcess::readToEnd() {
  ByteString out;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return out;
    pollfd p{stdout_fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return out;
    std::uint8_t chunk[4096];
    const ssize_t got = ::read(stdout_fd_, chunk, sizeof chunk);
    if (got <= 0) return out;
    out.insert(out.end(), chunk, chunk + got);
  }
}

Ending DriverProcess::wait() {
  // A second call returns the cached ending; the child is already reaped.
  if (ending_) return *ending_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  for (;;) {
    // waitpid has no timeout, so it is polled with WNOHANG every 2 ms.
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      // exited stays false and status -1 for a timed-out ending.
      ending_ = Ending{.timed_out = true};
      return *ending_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  Ending ending;
  if (WIFEXITED(status)) {
    ending.exited = true;
    ending.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    ending.signal = WTERMSIG(status);
  }
  ending_ = ending;
  return ending;
}

std::string DriverProcess::stderrText() const {
  std::string text;
  char chunk[4096];
  for (off_t at = 0;;) {
    // pread leaves the file offset alone; the runner's inherited descriptor shares that offset and
    // keeps writing at it.
    const ssize_t got = ::pread(stderr_file_, chunk, sizeof chunk, at);
    if (got <= 0) return text;
    text.append(chunk, static_cast<std::size_t>(got));
    at += got;
  }
}

}  // namespace quor::test
