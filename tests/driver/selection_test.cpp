// Which cases run and in what order: globs, substrings, exact names, and a
// shuffle that a seed fixes.
#include "selection.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quor::driver {
namespace {

// The cases show the rule: a pattern with *, ? or a closed [set] must match the whole name as a
// glob. Any other pattern, braces included, matches as a case-sensitive substring. Multi-byte
// characters such as γ and ³ must pass through both kinds of matching.
TEST(Pattern, GlobWhenItHasAWildcardSubstringOtherwise) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  for (const Case& c : {
           Case{"Damping", "quor_physics.test.Physics: Damping force", true},
           Case{"damping", "quor_physics.test.Physics: Damping force", false},
           Case{"Damping*", "quor_physics.test.Physics: Damping force", false},  // a glob matches the whole name
           Case{"*Damping*", "quor_physics.test.Physics: Damping force", true},
           Case{"quor_*.test.PGL4: ?eterminant", "quor_kernel.test.PGL4: determinant", true},
           Case{"*[Gg]eodesic*", "quor_geodesic.test.Geodesic: γ(0) = p", true},
           Case{"*[!a-z]", "abc", false},
           Case{"*[!a-z]", "ab1", true},
           Case{"*S³", "quor_physics.test.Physics: Scalar curvature on S³", true},
           Case{"a*b*c", "aXbYbZc", true},
           Case{"a*b*c", "aXbYcZ", false},
           Case{"*", "", true},
           Case{"[abc", "x[abc", false},  // an unclosed set is a literal '[' in a glob
           Case{"*[abc", "x[abc", true},
           Case{"R_{ijkl}", "quor_physics.test.Physics: Riemann tensor symmetry R_{ijkl} = R_{klij}", true},
       }) {
    EXPECT_EQ(patternMatches(c.pattern, c.name), c.matches) << c.pattern << " on " << c.name;
  }
}

// Results are indices in registry order. A name is kept when it matches any filter, or when no
// filters are given, and it matches no exclude. The exact list compares whole names, so "m.test.a"
// picks only index 3 even though it is a substring of names 0 and 2.
TEST(Selection, FiltersThenExcludesThenExactNames) {
  const std::vector<std::string> names{"m.test.a one", "m.test.b two", "m.test.a three", "m.test.a"};
  auto pick = [&](Selection s) { return selectCases(names, s); };
  EXPECT_EQ(pick({}), (std::vector<std::uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(pick({.filters = {"a "}}), (std::vector<std::uint32_t>{0, 2}));
  EXPECT_EQ(pick({.filters = {"a ", "two"}, .excludes = {"three"}}), (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(pick({.exact = {"m.test.a"}}), (std::vector<std::uint32_t>{3}));
  EXPECT_EQ(pick({.filters = {"nothing"}}), (std::vector<std::uint32_t>{}));
}

TEST(Plan, RepetitionsTogetherInReportOrder) {
  // With repeat 3, each selected index expands into three consecutive items with repetitions 1, 2
  // and 3. Positions run 0 to 5 in order when there is no shuffle.
  const std::vector<PlanItem> plan = planRuns({4, 9}, {.repeat = 3});
  ASSERT_EQ(plan.size(), 6u);
  for (std::size_t i = 0; i < plan.size(); ++i) {
    EXPECT_EQ(plan[i].position, i);
    EXPECT_EQ(plan[i].index, i < 3 ? 4u : 9u);
    EXPECT_EQ(plan[i].repetition, i % 3 + 1);
  }
}

TEST(Plan, ShuffleIsAPermutationTheSeedFixes) {
  std::vector<std::uint32_t> selected(10);
  for (std::uint32_t i = 0; i < 10; ++i) selected[i] = i;
  const std::vector<PlanItem> a = planRuns(selected, {.repeat = 2, .shuffle_seed = 42});
  const std::vector<PlanItem> b = planRuns(selected, {.repeat = 2, .shuffle_seed = 42});
  const std::vector<PlanItem> c = planRuns(selected, {.repeat = 2, .shuffle_seed = 43});
  auto positions = [](const std::vector<PlanItem>& p) {
    std::vector<std::size_t> out;
    for (const PlanItem& i : p) out.push_back(i.position);
    return out;
  };
  // The same seed must give the same order and a different seed a different one. Sorting must give
  // back each of the 20 positions 0 to 19 exactly once, which proves the result is a permutation.
  EXPECT_EQ(positions(a), positions(b));
  EXPECT_NE(positions(a), positions(c));
  std::vector<std::size_t> sorted = positions(a);
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(sorted[i], i);
  // The order is mt19937_64's, the same on every platform.
  EXPECT_EQ(positions(planRuns({0, 1, 2, 3, 4}, {.shuffle_seed = 1})), (std::vector<std::size_t>{1, 4, 0, 2, 3}));
}

}  // namespace
}  // namespace quor::driver
