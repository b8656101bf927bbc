/*
 * Launches a child process with its standard input, output and error redirected, and gathers what
 * it writes and how it ended. run uses posix_spawn with pipes, runLimited forks so it can set
 * resource limits before execve, and runOnTerminal forks onto a new pseudo-terminal. Each one
 * builds argv and envp as null-terminated char* arrays over strings it owns, and does so before
 * any fork. The parent's read ends then go to collect (runOnTerminal reads the terminal itself),
 * and finish reaps the child. A failure to create the pipes, spawn or fork aborts the whole test
 * process.
 */
#include "subprocess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace quor::test {
namespace {

// With a prefix, the program and its arguments become sh's $0 and $@. The prefix, such as a
// ulimit, runs in the shell, and exec then replaces the shell with the program in the same
// process.
std::vector<std::string> commandLine(const std::vector<std::string>& args, const std::string& shell_prefix) {
  if (shell_prefix.empty()) return args;
  std::vector<std::string> argv{"/bin/sh", "-c", shell_prefix + " exec \"$0\" \"$@\""};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// The extra NAME=value entries are appended after the inherited ones, so a name present in both
// appears twice.
std::vector<std::string> environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The pointers point into the strings' own buffers, so the strings must stay alive and unchanged
// until exec. The trailing null ends the array, as exec expects.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (auto& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Between fork and exec: only calls that are safe there.
void applyLimits(const Limits& limits) {
  // The group is dropped before the user, because once the process is no longer root, setgid is
  // not permitted. These failures exit with 126, distinct from the 127 that marks a failed execve.
  if (limits.processes) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(126);
    const rlimit nproc{*limits.processes, *limits.processes};
    if (::setrlimit(RLIMIT_NPROC, &nproc) != 0) ::_exit(126);
  }
  if (limits.address_space) {
    const rlimit as{*limits.address_space, *limits.address_space};
    if (::setrlimit(RLIMIT_AS, &as) != 0) ::_exit(126);
  }
}

// Standard output and error until both end (or nothing comes for 30 s).
void collect(int out, int err, Outcome& outcome) {
  // A closed output is marked -1 in fds_left. poll ignores negative descriptors, so each pass
  // waits only on the outputs still open.
  int fds_left[2] = {out, err};
  int open_outputs = 2;
  while (open_outputs > 0) {
    pollfd fds[2] = {{fds_left[0], POLLIN, 0}, {fds_left[1], POLLIN, 0}};
    if (::poll(fds, 2, 30000) <= 0) break;  // a hung child ends the wait
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[65536];
      // A read of 0 (end of file) or an error closes that output and counts it as ended.
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? outcome.out : outcome.err).append(buf, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds_left[i] = -1;
        --open_outputs;
      }
    }
  }
  // After a timeout or a poll failure, outputs still open are closed here.
  for (const int fd : fds_left) {
    if (fd >= 0) ::close(fd);
  }
}

void finish(pid_t pid, Outcome& outcome) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A status that is neither an exit nor a signal leaves exit_code at -1 and term_signal at 0.
  if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.term_signal = WTERMSIG(status);
}

}  // namespace

Outcome run(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& shell_prefix) {
  int in[2], out[2], err[2];
  // O_CLOEXEC keeps every pipe end out of the child except the three that dup2 installs on 0, 1
  // and 2, since a descriptor made by dup2 does not inherit the flag.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  auto argv_strings = commandLine(args, shell_prefix);
  auto env_strings = environment(env);
  auto argv = pointers(argv_strings);
  auto envp = pointers(env_strings);
  pid_t pid = 0;
  // posix_spawn takes argv[0] as a path and does not search PATH.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);

  ::close(in[1]);  // standard input: at its end at once

  Outcome outcome;
  // The parent has closed its copies of the write ends, so each output reaches end of file once
  // the child and anything it started have closed theirs.
  collect(out[0], err[0], outcome);
  finish(pid, outcome);
  return outcome;
}

Outcome runLimited(const std::vector<std::string>& args, const Limits& limits, const std::string& input,
                   const std::vector<std::string>& env) {
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) std::abort();
  auto argv_strings = args;
  auto env_strings = environment(env);
  auto argv = pointers(argv_strings);
  auto envp = pointers(env_strings);
  // argv and envp are built before the fork, so the child only calls dup2, the limit calls and
  // execve.
  const pid_t pid = ::fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    applyLimits(limits);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // Small enough for the pipe: written whole before anything is read. A
  // child that has already ended must not end this process too.
  std::signal(SIGPIPE, SIG_IGN);
  const ssize_t written = ::write(in[1], input.data(), input.size());
  (void)written;
  ::close(in[1]);

  Outcome outcome;
  collect(out[0], err[0], outcome);
  finish(pid, outcome);
  return outcome;
}

Outcome runOnTerminal(const std::vector<std::string>& args, const std::vector<std::string>& env, const Limits& limits) {
  auto argv_strings = commandLine(args, {});
  auto env_strings = environment(env);
  auto argv = pointers(argv_strings);
  auto envp = pointers(env_strings);
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 100;
  int master = -1;
  // forkpty makes the other side of the new pseudo-terminal the child's standard input, output and
  // error, with a 24-row, 100-column window; master is the parent's side.
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) std::abort();
  if (pid == 0) {
    applyLimits(limits);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  Outcome outcome;
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (::poll(&fd, 1, 30000) <= 0) break;
    char buf[65536];
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the child side is closed
    // Output and error cannot be told apart through the terminal, so all of it goes into err.
    outcome.err.append(buf, static_cast<std::size_t>(n));
  }
  ::close(master);
  finish(pid, outcome);
  return outcome;
}

}  // namespace quor::test
