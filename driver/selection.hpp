// Which cases run, how often and in which order.
//
// A pattern with *, ? or [ is a glob matched against the whole name (* any
// run of bytes, ? one byte, [abc] one of a set); any other pattern matches
// when it occurs in the name. A case runs when it matches some --filter (or
// none was given), no --exclude, given any --case equals one of them, given
// a rerun list is on it, and falls in the shard: the k-th case so selected
// (in registry order, from 0) belongs to shard k mod shard_count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor::driver {

struct Selection {
  std::vector<std::string> filters = {};
  std::vector<std::string> excludes = {};
  std::vector<std::string> exact = {};
  std::optional<std::vector<std::string>> rerun = {};
  std::uint32_t shard_count = 1;
  std::uint32_t shard_index = 0;
  std::uint32_t repeat = 1;
  std::optional<std::uint64_t> shuffle_seed = {};  ///< shuffled when set
};

bool isGlob(std::string_view pattern);
bool globMatch(std::string_view pattern, std::string_view name);
bool patternMatches(std::string_view pattern, std::string_view name);

/// Registry indices of the selected cases, in registry order.
std::vector<std::uint32_t> selectCases(const std::vector<std::string>& names, const Selection& selection);

/// One run of one case. `position` is its place in the report: registry
/// order, repetitions of a case together.
struct PlanItem {
  std::uint32_t index = 0;
  std::uint32_t repetition = 1;
  std::size_t position = 0;
};

/// Every repetition of every selected case, in the order they are handed
/// out: the report order, or a shuffle of it that the seed fixes on every
/// platform.
std::vector<PlanItem> planRuns(const std::vector<std::uint32_t>& selected, const Selection& selection);

}  // namespace quor::driver
