#include "orphan_reaper.hpp"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

namespace quor::driver {
namespace {

/// The children of this thread (the client has only one), from /proc.
std::vector<pid_t> children() {
  const std::string tid = std::to_string(::gettid());
  std::ifstream in("/proc/self/task/" + tid + "/children");
  std::vector<pid_t> pids;
  for (pid_t p; in >> p;) pids.push_back(p);
  return pids;
}

/// A fork bomb could outrun the loop; it gives up after this many rounds.
constexpr int max_rounds = 1000;

}  // namespace

bool becomeSubreaper() { return ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }

void reapOrphans(std::span<const pid_t> servers) {
  for (const pid_t p : children()) {
    if (std::find(servers.begin(), servers.end(), p) != servers.end()) continue;
    int status;
    while (::waitpid(p, &status, WNOHANG) < 0 && errno == EINTR) {
    }
  }
}

void endOrphans() {
  for (int round = 0; round < max_rounds; ++round) {
    const std::vector<pid_t> left = children();
    for (const pid_t p : left) ::kill(p, SIGKILL);
    int status;
    for (const pid_t p : left) {
      while (::waitpid(p, &status, 0) < 0 && errno == EINTR) {
      }
    }
    // Where /proc does not list children, at least no zombie stays.
    while (::waitpid(-1, &status, WNOHANG) > 0) {
    }
    // Those killed may have left children of their own: look again.
    if (left.empty()) return;
  }
}

}  // namespace quor::driver
