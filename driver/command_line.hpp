// The client's command line: options, then the program to drive and its own
// arguments ("--listen=-" is added to them).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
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
  /// The tail of each case's standard error kept for the reports.
  std::size_t stderr_tail = std::size_t{64} << 10;
  /// Runs only the selected cases of shard `shard_index` of `shard_count`.
  std::uint32_t shard_count = 1;
  std::uint32_t shard_index = 0;
  bool shard_given = false;  ///< on the command line, which wins over the environment
  /// A JSON report or a list of names: run the cases that did not pass.
  std::string rerun_failed;
  enum class Color : std::uint8_t { automatic, always, never } color = Color::automatic;
};

struct ParsedCommandLine {
  Options options;
  bool help = false;
  bool version = false;
  std::string error;  ///< a usage error when not empty
};

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args);

/// The shard from the variables a CI system or test runner sets, unless the
/// command line gave one: TEST_TOTAL_SHARDS and TEST_SHARD_INDEX, or
/// GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX (index from 0), or CI_NODE_TOTAL
/// and CI_NODE_INDEX (from 1). `getenv` answers a variable or null. Empty on
/// success, else what is wrong with them.
std::string shardFromEnvironment(Options& options, const std::function<const char*(const char*)>& getenv);

extern const char* const usage_text;

}  // namespace quor::driver
