// The client's command line: options, then the program to drive and its own
// arguments ("--listen=-" is added to them).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "selection.hpp"

namespace quor::driver {

struct Options {
  std::vector<std::string> command;  ///< the program and its arguments
  unsigned jobs = 0;                 ///< 0: one server per core
  Selection selection;
  bool shuffle = false;
  std::optional<std::uint64_t> seed;
  bool fail_fast = false;
  bool list = false;
  std::chrono::milliseconds timeout{60000};
  std::string junit_path;
  std::string json_path;
};

struct ParsedCommandLine {
  Options options;
  bool help = false;
  std::string error;  ///< a usage error when not empty
};

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args);

extern const char* const usage_text;

}  // namespace quor::driver
