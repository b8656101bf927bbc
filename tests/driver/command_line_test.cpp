// The client's command line: what it accepts and the usage errors.
#include "command_line.hpp"

#include <gtest/gtest.h>

namespace quor::driver {
namespace {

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
  EXPECT_EQ(parseCommandLine({"--", "-odd-name"}).options.command, std::vector<std::string>{"-odd-name"});
  EXPECT_TRUE(parseCommandLine({"--help"}).help);
}

TEST(CommandLine, UsageErrors) {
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
       }) {
    EXPECT_NE(parseCommandLine(args).error, "") << (args.empty() ? "(none)" : args[0]);
  }
}

}  // namespace
}  // namespace quor::driver
