#include "selection.hpp"

#include <algorithm>
#include <random>

namespace quor::driver {
namespace {

/// Matches a [set] at the start of `pattern` against byte c; answers the
/// length of the set's text, or 0 when it is not closed (then '[' is literal).
std::size_t matchSet(std::string_view pattern, char c, bool& matched) {
  std::size_t i = 1;
  const bool negate = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negate) ++i;
  bool in = false;
  for (bool first = true; i < pattern.size(); ++i, first = false) {
    if (pattern[i] == ']' && !first) {
      matched = in != negate;
      return i + 1;
    }
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      in = in || (pattern[i] <= c && c <= pattern[i + 2]);
      i += 2;
    } else {
      in = in || pattern[i] == c;
    }
  }
  return 0;
}

/// A uniform draw from [0, bound) that depends on the generator alone, unlike
/// std::uniform_int_distribution, whose algorithm each library picks.
std::uint64_t below(std::mt19937_64& gen, std::uint64_t bound) {
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  std::uint64_t draw;
  do draw = gen();
  while (draw >= limit);
  return draw % bound;
}

}  // namespace

bool isGlob(std::string_view pattern) { return pattern.find_first_of("*?[") != std::string_view::npos; }

bool globMatch(std::string_view pattern, std::string_view name) {
  // Iterative matching with one backtrack point: the last star.
  std::size_t p = 0, n = 0, star_p = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star_p = p++;
      star_n = n;
      continue;
    }
    if (p < pattern.size()) {
      bool matched = false;
      std::size_t len = 1;
      if (pattern[p] == '?') {
        matched = true;
      } else if (pattern[p] == '[' && (len = matchSet(pattern.substr(p), name[n], matched)) > 0) {
      } else {
        len = 1;
        matched = pattern[p] == name[n];
      }
      if (matched) {
        p += len;
        ++n;
        continue;
      }
    }
    if (star_p == std::string_view::npos) return false;
    p = star_p + 1;
    n = ++star_n;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool patternMatches(std::string_view pattern, std::string_view name) {
  return isGlob(pattern) ? globMatch(pattern, name) : name.find(pattern) != std::string_view::npos;
}

std::vector<std::uint32_t> selectCases(const std::vector<std::string>& names, const Selection& selection) {
  std::vector<std::uint32_t> selected;
  auto any = [](const std::vector<std::string>& patterns, const std::string& name) {
    return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return patternMatches(p, name); });
  };
  for (std::uint32_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (!selection.filters.empty() && !any(selection.filters, name)) continue;
    if (any(selection.excludes, name)) continue;
    auto listed = [&name](const std::vector<std::string>& list) {
      return std::find(list.begin(), list.end(), name) != list.end();
    };
    if (!selection.exact.empty() && !listed(selection.exact)) continue;
    if (selection.rerun && !listed(*selection.rerun)) continue;
    selected.push_back(i);
  }
  // The shard: every shard_count-th, so each shard gets its share of every
  // part of the registry, and the same cases on every machine.
  if (selection.shard_count > 1) {
    std::size_t kept = 0;
    for (std::size_t k = selection.shard_index; k < selected.size(); k += selection.shard_count) {
      selected[kept++] = selected[k];
    }
    selected.resize(kept);
  }
  return selected;
}

std::vector<PlanItem> planRuns(const std::vector<std::uint32_t>& selected, const Selection& selection) {
  std::vector<PlanItem> plan;
  plan.reserve(selected.size() * selection.repeat);
  for (const std::uint32_t index : selected) {
    for (std::uint32_t r = 1; r <= selection.repeat; ++r) plan.push_back({index, r, plan.size()});
  }
  if (selection.shuffle_seed) {
    // Fisher-Yates with a generator the standard fixes bit for bit.
    std::mt19937_64 gen(*selection.shuffle_seed);
    for (std::size_t i = plan.size(); i > 1; --i) std::swap(plan[i - 1], plan[below(gen, i)]);
  }
  return plan;
}

}  // namespace quor::driver
