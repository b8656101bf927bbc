// Runs a program to its end with captured standard output and error, for
// black-box tests of the executables.
#pragma once

#include <sys/resource.h>

#include <optional>
#include <string>
#include <vector>

namespace quor::test {

struct Outcome {
  std::string out;
  std::string err;
  int exit_code = -1;   ///< the status, when it exited
  int term_signal = 0;  ///< the signal that ended it, if one did
};

/// Runs args (args[0] is the program path) with standard input closed and
/// NAME=value entries of env added to this process's environment. With a
/// shell prefix it runs `sh -c "<prefix> exec \"$0\" \"$@\""` (for ulimit).
Outcome run(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
            const std::string& shell_prefix = {});

/// Resource limits set in the child between fork and exec.
struct Limits {
  std::optional<rlim_t> address_space;  ///< RLIMIT_AS, in bytes
  /// RLIMIT_NPROC. Root is exempt from it, so a child of root first becomes
  /// "nobody", whom the limit binds.
  std::optional<rlim_t> processes;
};

/// Runs args under limits with `input` on standard input (then its end), and
/// captures standard output and error.
Outcome runLimited(const std::vector<std::string>& args, const Limits& limits, const std::string& input = {},
                   const std::vector<std::string>& env = {});

/// Runs under a new pseudo-terminal (standard input, output and error), and
/// answers everything the terminal received in `err`.
Outcome runOnTerminal(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                      const Limits& limits = {});

}  // namespace quor::test
