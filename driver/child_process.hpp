// A server process on three pipes: spawn, kill, reap. The only file that
// knows about fork, exec, signals to children and wait.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quor::driver {

/// How a child ended.
struct ChildEnding {
  bool exited = false;  ///< ended by exit; else killed by `signal`
  int status = 0;
  int signal = 0;

  /// "exited with status 3" or "killed by signal 11 (SIGSEGV)".
  std::string describe() const;
};

/// A running child with its standard input, output and error on pipes whose
/// client ends are non-blocking. Its own process group keeps a terminal's
/// Ctrl-C for the client, which ends its children itself; the kernel kills
/// the child should the client die without doing so. Whenever the child is
/// reaped, what is left of its process group is killed: the processes it
/// started go with it.
class ChildProcess {
 public:
  /// Starts argv[0] (searched on PATH when it has no slash) with argv, or
  /// answers why it could not.
  static std::optional<ChildProcess> start(const std::vector<std::string>& argv, std::string& error);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  /// Kills and reaps a child still running.
  ~ChildProcess();

  int inputFd() const { return in_; }
  int outputFd() const { return out_; }
  int errorFd() const { return err_; }
  /// Readable once the child has ended (a pidfd), so that its death is seen
  /// even while a process it started holds its pipes; -1 where the kernel
  /// has no pidfd.
  int exitFd() const { return exit_; }
  pid_t pid() const { return pid_; }
  void closeInput();
  void closeOutput();
  void closeError();

  /// Writes every byte unless the child's input is full or gone.
  bool write(std::span<const std::uint8_t> bytes);

  /// Kills the child and its process group.
  void kill();
  /// The ending once the child has ended, without waiting.
  std::optional<ChildEnding> tryReap();
  /// Kills the child if it still runs, and waits for it.
  ChildEnding killAndReap();
  bool reaped() const { return ending_.has_value(); }

 private:
  ChildProcess() = default;
  void release();
  void reaped(int status);

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  int exit_ = -1;
  std::optional<ChildEnding> ending_;
};

}  // namespace quor::driver
