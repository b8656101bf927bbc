// The client's command line: what it accepts and the usage errors.
#include "command_line.hpp"

#include <gtest/gtest.h>

namespace quor::driver {
namespace {

// Options are read up to the first word that is neither an option nor an option's value, so "prog"
// and every word after it, "--x" included, become the command. --seed alone turns shuffling on
// here, and a --timeout of 0.25 s gives a duration whose count is 250.
TEST(CommandLine, OptionsThenProgramAndItsArguments) {
  const ParsedCommandLine p = parseCommandLine(
      {"-j3",         "--filter",  "a*",   "--exclude=b", "--case", "c",      "--repeat", "5",    "--seed", "9",
       "--fail-fast", "--timeout", "0.25", "--junit",     "j.xml",  "--json", "r.json",   "prog", "--x",    "y"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.jobs, 3u);
  EXPECT_EQ(p.options.selection.filters, std::vector<std::string>{"a*"});
  EXPECT_EQ(p.options.selection.excludes, std::vector<std::string>{"b"});
  EXPECT_EQ(p.options.selection.exact, std::vector<std::string>{"c"});
  EXPECT_EQ(p.options.selection.repeat, 5u);
  EXPECT_TRUE(p.options.shuffle);
  EXPECT_EQ(p.options.seed, 9u);
  EXPECT_TRUE(p.options.fail_fast);
  EXPECT_EQ(p.options.timeout.count(), 250);
  EXPECT_EQ(p.options.junit_path, "j.xml");
  EXPECT_EQ(p.options.json_path, "r.json");
  EXPECT_EQ(p.options.command, (std::vector<std::string>{"prog", "--x", "y"}));
  // "--" ends the options, so a program name that starts with a dash is still taken as the
  // command.
  EXPECT_EQ(parseCommandLine({"--", "-odd-name"}).options.command, std::vector<std::string>{"-odd-name"});
  EXPECT_TRUE(parseCommandLine({"--help"}).help);
}

TEST(CommandLine, UsageErrors) {
  // Each argument list must be refused: no program at all, -j outside 1..256, --repeat outside
  // 1..100000, a negative or non-numeric seed or timeout, an option missing its value, and a shard
  // index not below the shard count.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {},
           {"--list"},
           {"-j0", "p"},
           {"-j", "257", "p"},
           {"-jx", "p"},
           {"--repeat", "0", "p"},
           {"--repeat", "100001", "p"},
           {"--repeat", "-1", "p"},
           {"--seed", "-1", "p"},
           {"--timeout", "-1", "p"},
           {"--timeout", "nan", "p"},
           {"--timeout", "1e9", "p"},
           {"--filter"},
           {"--shuffle=yes", "p"},
           {"--frobnicate", "p"},
           {"--color", "sometimes", "p"},
           {"--shard-count", "0", "p"},
           {"--shard-count", "3", "--shard-index", "3", "p"},
           {"--stderr-tail", "x", "p"},
       }) {
    // The first word is streamed so that a failure names the list that was wrongly accepted.
    EXPECT_NE(parseCommandLine(args).error, "") << (args.empty() ? "(none)" : args[0]);
  }
}

TEST(CommandLine, AnUnknownOptionIsNamedAsSuchWhereverItStands) {
  // The unknown option is reported even when no program follows, so this error wins over the
  // missing-program one.
  EXPECT_EQ(parseCommandLine({"--bogus"}).error, "unknown option --bogus");
  EXPECT_EQ(parseCommandLine({"--bogus", "p"}).error, "unknown option --bogus");
  EXPECT_TRUE(parseCommandLine({"--version"}).version);
}

TEST(CommandLine, TheShardFromTheEnvironmentUnlessGiven) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> env;
    std::uint32_t count, index;
    bool error;
  };
  // CI_NODE_INDEX is counted from 1, so "3" of 3 gives index 2 and "0" is refused. The other
  // variables count from 0, so an index equal to the total is refused, and no variables at all
  // give 1 shard at index 0.
  for (const Case& c : std::vector<Case>{
           {{}, 1, 0, false},
           {{{"TEST_TOTAL_SHARDS", "4"}, {"TEST_SHARD_INDEX", "3"}}, 4, 3, false},
           {{{"GTEST_TOTAL_SHARDS", "2"}, {"GTEST_SHARD_INDEX", "0"}}, 2, 0, false},
           {{{"CI_NODE_TOTAL", "3"}, {"CI_NODE_INDEX", "3"}}, 3, 2, false},  // counted from 1
           {{{"CI_NODE_TOTAL", "3"}, {"CI_NODE_INDEX", "0"}}, 1, 0, true},
           {{{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "2"}}, 2, 2, true},
           {{{"TEST_TOTAL_SHARDS", "x"}, {"TEST_SHARD_INDEX", "0"}}, 1, 0, true},
       }) {
    Options o;
    // The lookup works like getenv and returns nullptr for any name the case does not set.
    const std::string error = shardFromEnvironment(o, [&](const char* name) -> const char* {
      for (const auto& [k, v] : c.env) {
        if (std::string(k) == name) return v;
      }
      return nullptr;
    });
    EXPECT_EQ(!error.empty(), c.error) << error;
    // Count and index are only compared when no error is expected.
    if (!c.error) {
      EXPECT_EQ(o.shard_count, c.count);
      EXPECT_EQ(o.shard_index, c.index);
    }
  }
  // Shards given on the command line win: a lookup that answers "5" for every name changes nothing
  // and gives no error.
  Options given = parseCommandLine({"--shard-count", "2", "--shard-index", "1", "p"}).options;
  EXPECT_EQ(shardFromEnvironment(given, [](const char*) { return "5"; }), "");
  EXPECT_EQ(given.shard_count, 2u);
}

}  // namespace
}  // namespace quor::driver
