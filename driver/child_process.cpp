/*
 * Starts a server program as a child process with its standard input, output and error on pipes,
 * and follows it until it is reaped. start creates four close-on-exec pipes and forks. The child
 * goes through becomeServer to exec. The parent reads the fourth pipe: an errno arriving there
 * means the exec failed, while end of file means it succeeded. The resulting ChildProcess owns the
 * pid, the parent's pipe ends and a pidfd. tryReap and killAndReap both record the ending through
 * reaped, which also kills what is left of the child's group; release kills and reaps a child not
 * yet reaped.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

namespace quor::driver {
namespace {

// Setting the field to -1 makes a second call on the same field a no-op, so every close path can
// call it without tracking what is already closed.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Any status that is not a normal exit is read as a death by signal; for example a segmentation
// fault gives exited false and signal 11.
ChildEnding endingOf(int status) {
  if (WIFEXITED(status)) return {.exited = true, .status = WEXITSTATUS(status)};
  return {.exited = false, .status = 0, .signal = WTERMSIG(status)};
}

/// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void becomeServer(char* const* argv, const int (&in)[2], const int (&out)[2], const int (&err)[2],
                               int report_fd, pid_t parent) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The death signal is tied to the parent at the time of the prctl call. If the parent died
  // between fork and prctl, getppid no longer equals the pid taken before fork, and the child
  // leaves instead of running on as an orphan.
  if (::getppid() != parent) ::_exit(127);
  ::setpgid(0, 0);
  // The client ignores SIGPIPE and blocks the interrupt signals; an ignored or
  // blocked signal would stay so across exec.
  ::signal(SIGPIPE, SIG_DFL);
  // An empty mask unblocks every signal for the program about to be exec'd.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // The dup2 copies on 0, 1 and 2 lose close-on-exec, so only they survive the exec. The pipe2
  // originals close at exec.
  if (::dup2(in[0], 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0) {
    const int e = errno;
    (void)!::write(report_fd, &e, sizeof e);
    ::_exit(127);
  }
  ::execvp(argv[0], argv);
  // This is reached only when execvp failed. Its errno reaches the parent as four bytes on the
  // report pipe.
  const int e = errno;
  (void)!::write(report_fd, &e, sizeof e);
  ::_exit(127);
}

}  // namespace

// sigabbrev_np gives the name without its "SIG" prefix, for example "SEGV", or null for an unknown
// number; in that case only the number is printed.
std::string ChildEnding::describe() const {
  if (exited) return "exited with status " + std::to_string(status);
  const char* name = sigabbrev_np(signal);
  return "killed by signal " + std::to_string(signal) + (name ? " (SIG" + std::string(name) + ")" : "");
}

std::optional<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv, std::string& error) {
  // The copy gives execvp the mutable char pointers it takes. Both vectors live in this frame,
  // which the forked child copies.
  std::vector<std::string> args = argv;
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);

  // Each end starts at -1 so that closeAll can run after any failure; closeFd skips ends that were
  // never opened.
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1}, report[2] = {-1, -1};
  auto closeAll = [&] {
    for (int* p : {in, out, err, report}) {
      closeFd(p[0]);
      closeFd(p[1]);
    }
  };
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 ||
      ::pipe2(report, O_CLOEXEC) != 0) {
    error = std::string("cannot create pipes: ") + std::strerror(errno);
    closeAll();
    return std::nullopt;
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    error = std::string("cannot fork: ") + std::strerror(errno);
    closeAll();
    return std::nullopt;
  }
  if (pid == 0) becomeServer(pointers.data(), in, out, err, report[1], parent);
  // Also here, so the group exists whichever of the two runs first.
  ::setpgid(pid, pid);

  // While the parent still holds this write end, the read below would never see end of file.
  closeFd(report[1]);
  int exec_errno = 0;
  ssize_t got;
  // got stays 0 when the write end closed with nothing written, as a successful exec does. It is
  // positive only when an errno arrived.
  while ((got = ::read(report[0], &exec_errno, sizeof exec_errno)) < 0 && errno == EINTR) {
  }
  ChildProcess child;
  child.pid_ = pid;
  // exchange leaves -1 in the array, so closeAll below keeps the parent's ends open.
  child.in_ = std::exchange(in[1], -1);
  child.out_ = std::exchange(out[0], -1);
  child.err_ = std::exchange(err[0], -1);
  // -1 where the kernel has no pidfd_open.
  child.exit_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  // This closes the child's ends and the report read end. If the parent kept the child's write
  // ends, reads on out_ and err_ would never reach end of file.
  closeAll();
  // killAndReap sets ending_, so the destructor of the discarded child does not wait again.
  if (got > 0) {
    error = "cannot start " + argv[0] + ": " + std::strerror(exec_errno);
    child.killAndReap();
    return std::nullopt;
  }
  // Only the parent's ends become non-blocking; the child's inherited descriptors are not touched.
  for (const int fd : {child.in_, child.out_, child.err_}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return child;
}

// The members start at their defaults of -1, so the release inside the assignment does nothing
// here.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

// release runs first, so a child this object still runs is killed and reaped before it is
// replaced. The source is left with -1s and no ending, so its destructor does nothing.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    release();
    pid_ = std::exchange(other.pid_, -1);
    in_ = std::exchange(other.in_, -1);
    out_ = std::exchange(other.out_, -1);
    err_ = std::exchange(other.err_, -1);
    exit_ = std::exchange(other.exit_, -1);
    ending_ = std::exchange(other.ending_, std::nullopt);
  }
  return *this;
}

ChildProcess::~ChildProcess() { release(); }

void ChildProcess::release() {
  if (pid_ > 0 && !ending_) killAndReap();
  closeInput();
  closeOutput();
  closeError();
  closeFd(exit_);
  pid_ = -1;
}

void ChildProcess::closeInput() { closeFd(in_); }
void ChildProcess::closeOutput() { closeFd(out_); }
void ChildProcess::closeError() { closeFd(err_); }

bool ChildProcess::write(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  // The loop retries partial writes. On the non-blocking pipe, a full buffer makes write fail and
  // the method returns false with part already sent. An empty span returns true even after
  // closeInput.
  while (in_ >= 0 && done < bytes.size()) {
    const ssize_t n = ::write(in_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return done == bytes.size();
}

void ChildProcess::kill() {
  // The whole group: whatever the server started goes with it.
  if (pid_ > 0 && !ending_ && ::kill(-pid_, SIGKILL) != 0) ::kill(pid_, SIGKILL);
}

void ChildProcess::reaped(int status) {
  ending_ = endingOf(status);
  // The group outlives its leader while a member lives, and its id cannot
  // be reused until then: this reaches only what the child left behind.
  ::kill(-pid_, SIGKILL);
  closeFd(exit_);
}

std::optional<ChildEnding> ChildProcess::tryReap() {
  // The ending is cached, so after the first reap this returns at once without calling waitpid.
  if (ending_ || pid_ <= 0) return ending_;
  int status = 0;
  pid_t done;
  // With WNOHANG, waitpid returns 0 while the child runs, and ending_ then stays empty.
  while ((done = ::waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (done == pid_) reaped(status);
  return ending_;
}

ChildEnding ChildProcess::killAndReap() {
  if (ending_) return *ending_;
  kill();
  int status = 0;
  pid_t done;
  while ((done = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
  }
  // If the blocking waitpid fails with something other than EINTR, the ending is recorded as death
  // by SIGKILL. Later calls then return at once.
  if (done == pid_) {
    reaped(status);
  } else {
    ending_ = ChildEnding{.exited = false, .status = 0, .signal = SIGKILL};
  }
  return *ending_;
}

}  // namespace quor::driver
