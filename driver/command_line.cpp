/*
 * Turns the client's arguments into Options. Options come first, then the program and its
 * arguments. The options end at "--", or at the first argument that is empty or does not start
 * with "-". Each option is checked against the lists of flags and valued options. A value is taken
 * inline ("--opt=V", "-jN") or from the next argument. Checks that span several options (shard
 * range, distinct report files, a program present) run after the loop. shardFromEnvironment is a
 * separate step that fills the shard from the environment only when the command line gave none.
 */
#include "command_line.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <string_view>

#include "report_file.hpp"

namespace quor::driver {

const char* const usage_text =
    "usage: quor_driver [options] PROGRAM [ARG...]\n"
    "Runs the cases of PROGRAM, which serves the driver protocol when started\n"
    "with --listen=- after its own arguments, each on a server of its own.\n"
    "\n"
    "  -j, --jobs N          servers at once (default: one per core)\n"
    "  --filter PATTERN      run the cases whose names match (repeatable)\n"
    "  --exclude PATTERN     skip the cases whose names match (repeatable)\n"
    "  --case NAME           run the case of exactly this name (repeatable)\n"
    "                        PATTERN with *, ? or [...] is a glob on the whole\n"
    "                        name; otherwise it matches anywhere in the name\n"
    "  --repeat N            run each case N times (default 1)\n"
    "  --shuffle             hand out the runs in a random order (seed printed)\n"
    "  --seed S              shuffle with this seed (implies --shuffle)\n"
    "  --fail-fast           start no further case after the first bad result\n"
    "  --timeout SECONDS     kill a case still running then (default 60, 0: none)\n"
    "  --junit FILE          write JUnit XML\n"
    "  --json FILE           write JSON, one object per result\n"
    "  --shard-count N       split the selected cases into N shards (default 1)\n"
    "  --shard-index I       run shard I (0 to N-1); also from the environment:\n"
    "                        TEST_TOTAL_SHARDS, TEST_SHARD_INDEX (or GTEST_...)\n"
    "                        or CI_NODE_TOTAL, CI_NODE_INDEX (from 1)\n"
    "  --rerun-failed FILE   run the cases that did not pass in FILE, a --json\n"
    "                        report, or a list of names, one a line\n"
    "  --stderr-tail BYTES   keep this much of the end of each case's standard\n"
    "                        error for the reports (default 65536)\n"
    "  --color WHEN          colour the result tags: auto (default: on a terminal\n"
    "                        and NO_COLOR unset), always, never\n"
    "  --list                print the selected names in the order they would\n"
    "                        be handed out, one a line, and exit\n"
    "  --version             print the driver's and the protocol's versions\n"
    "  -h, --help            print this text\n"
    "\n"
    "Exit status: 0 nothing failed, crashed, timed out, leaked or logged an\n"
    "error; 1 something did; 2 usage error or a report that could not be written;\n"
    "3 the program could not be driven (start-up, version, protocol); 128+N\n"
    "interrupted by signal N (SIGINT, SIGTERM, SIGHUP, SIGQUIT).\n";

namespace {

// from_chars must consume the whole text, and the text must not be empty. So "12x", "" and "+5"
// are rejected, and for unsigned targets "-1" is too.
template <class T>
bool parseWhole(std::string_view text, T& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

// An argument in neither list is an unknown option. A lone "-" starts with '-' and so ends up
// here, rejected as unknown.
constexpr std::string_view flags[] = {"-h", "--help", "--version", "--shuffle", "--fail-fast", "--list"};
constexpr std::string_view valued[] = {
    "-j",      "--jobs", "--filter",      "--exclude",     "--case",        "--repeat",       "--seed", "--timeout",
    "--junit", "--json", "--stderr-tail", "--shard-count", "--shard-index", "--rerun-failed", "--color"};

bool isOneOf(std::string_view arg, std::span<const std::string_view> names) {
  return std::find(names.begin(), names.end(), arg) != names.end();
}

// Returns the problem as text, or empty when the index fits. For example, index 3 with count 3 is
// rejected.
std::string checkShard(const Options& o) {
  if (o.shard_index >= o.shard_count) {
    return "the shard index " + std::to_string(o.shard_index) + " is not below the shard count " +
           std::to_string(o.shard_count);
  }
  return {};
}

}  // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine parsed;
  Options& o = parsed.options;
  std::size_t i = 0;
  // On failure the returned copy still holds whatever options were parsed up to that point;
  // callers go by the error field.
  auto fail = [&parsed](std::string why) {
    parsed.error = std::move(why);
    return parsed;
  };
  while (i < args.size()) {
    std::string arg = args[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.empty() || arg[0] != '-') break;
    ++i;
    // The value: "--opt=V", "-jN", or the next argument.
    std::optional<std::string> inline_value;
    // Only arguments starting with "--" split at the first '='. For example, "--json=a=b.json"
    // gives the value "a=b.json".
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      inline_value = arg.substr(eq + 1);
      arg.resize(eq);
    } else if (arg.size() > 2 && arg.rfind("-j", 0) == 0) {
      inline_value = arg.substr(2);
      arg = "-j";
    }
    // The next argument is consumed whatever it looks like. So "--filter --case" takes "--case" as
    // the filter pattern.
    auto value = [&]() -> std::optional<std::string> {
      if (inline_value) return inline_value;
      if (i < args.size()) return args[i++];
      return std::nullopt;
    };
    // A flag with an inline value, such as "--shuffle=yes", is refused.
    auto flag = [&](bool& target) {
      if (inline_value) return false;
      target = true;
      return true;
    };

    if (!isOneOf(arg, flags) && !isOneOf(arg, valued)) return fail("unknown option " + arg);
    // The parser returns as soon as it sees help or version. It reads none of the later arguments
    // and requires no program.
    if (arg == "-h" || arg == "--help" || arg == "--version") {
      (arg == "--version" ? parsed.version : parsed.help) = true;
      return parsed;
    }
    if (isOneOf(arg, flags)) {
      // Only three flags can reach here, so the last branch of the chain is --list.
      bool& target = arg == "--shuffle" ? o.shuffle : arg == "--fail-fast" ? o.fail_fast : o.list;
      if (!flag(target)) return fail(arg + " takes no value");
      continue;
    }
    const std::optional<std::string> v = value();
    if (!v) return fail(arg + " needs a value");
    if (arg == "-j" || arg == "--jobs") {
      // jobs stays 0 (one per core) unless this option sets it; a value of 0 cannot be given here.
      if (!parseWhole(*v, o.jobs) || o.jobs < 1 || o.jobs > 256) return fail("-j wants 1 to 256 servers, not " + *v);
    } else if (arg == "--filter") {
      o.selection.filters.push_back(*v);
    } else if (arg == "--exclude") {
      o.selection.excludes.push_back(*v);
    } else if (arg == "--case") {
      o.selection.exact.push_back(*v);
    } else if (arg == "--repeat") {
      if (!parseWhole(*v, o.selection.repeat) || o.selection.repeat < 1 || o.selection.repeat > 100000) {
        return fail("--repeat wants 1 to 100000, not " + *v);
      }
    } else if (arg == "--seed") {
      std::uint64_t seed = 0;
      if (!parseWhole(*v, seed)) return fail("--seed wants an unsigned 64-bit number, not " + *v);
      o.seed = seed;
      o.shuffle = true;
    } else if (arg == "--timeout") {
      double seconds = 0;
      // parseWhole on a double also accepts "1.5" and "1e3". "inf" and "nan" parse, but isfinite
      // rejects them.
      if (!parseWhole(*v, seconds) || !std::isfinite(seconds) || seconds < 0 || seconds > 86400) {
        return fail("--timeout wants 0 to 86400 seconds, not " + *v);
      }
      // Rounding up keeps a small positive timeout from becoming 0, which means none. For example,
      // 0.0004 s gives ceil(0.4) = 1 ms.
      o.timeout = std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000)));
    } else if (arg == "--junit") {
      o.junit_path = *v;
    } else if (arg == "--json") {
      o.json_path = *v;
    } else if (arg == "--stderr-tail") {
      // The upper limit is 1 << 30 = 1073741824 bytes; 0 is allowed.
      if (!parseWhole(*v, o.stderr_tail) || o.stderr_tail > (std::size_t{1} << 30)) {
        return fail("--stderr-tail wants 0 to 1073741824 bytes, not " + *v);
      }
    } else if (arg == "--shard-count" || arg == "--shard-index") {
      std::uint32_t& target = arg == "--shard-count" ? o.shard_count : o.shard_index;
      // The index is checked against the count only after the loop, so the two options may come in
      // either order. Either option marks the shard as given.
      if (!parseWhole(*v, target) || (arg == "--shard-count" && target == 0)) {
        return fail(arg + " wants " + (arg == "--shard-count" ? "a count from 1" : "an index from 0") + ", not " + *v);
      }
      o.shard_given = true;
    } else if (arg == "--rerun-failed") {
      o.rerun_failed = *v;
    } else {  // --color
      if (*v != "auto" && *v != "always" && *v != "never")
        return fail("--color wants auto, always or never, not " + *v);
      o.color = *v == "always"  ? Options::Color::always
                : *v == "never" ? Options::Color::never
                                : Options::Color::automatic;
    }
  }
  // These checks run after every option is read, since they depend on several options together.
  if (std::string bad = checkShard(o); !bad.empty()) return fail(bad);
  // Both paths must be set for the check to run; the comparison is left to sameFile.
  if (!o.junit_path.empty() && !o.json_path.empty() && sameFile(o.junit_path, o.json_path)) {
    return fail("--junit and --json name the same file, " + o.json_path);
  }
  // A command line ending in "--", or made only of options, has no program.
  if (i >= args.size()) return fail("no program to drive");
  // Everything from here on goes to the program, including arguments that start with "-".
  o.command.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return parsed;
}

std::string shardFromEnvironment(Options& o, const std::function<const char*(const char*)>& getenv) {
  // A shard from the command line wins, and the environment is not read.
  if (o.shard_given) return {};
  struct Pair {
    const char* count;
    const char* index;
    std::uint32_t first;
  };
  // The pairs are tried in order. A pair with only one of its variables set is skipped. The first
  // pair with both set decides, even when its values are invalid.
  for (const Pair& p :
       {Pair{"TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX", 0}, Pair{"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", 0},
        Pair{"CI_NODE_TOTAL", "CI_NODE_INDEX", 1}}) {
    const char* count = getenv(p.count);
    const char* index = getenv(p.index);
    if (count == nullptr || index == nullptr) continue;
    std::uint32_t n = 0, i = 0;
    // Take CI_NODE_TOTAL=4 and CI_NODE_INDEX=4: the index counts from 1, so this gives shard 3 of
    // 4. CI_NODE_INDEX=0 is refused because it is below first.
    if (!parseWhole(std::string_view(count), n) || n == 0 || !parseWhole(std::string_view(index), i) || i < p.first) {
      return std::string(p.count) + "=" + count + " and " + p.index + "=" + index + " name no shard";
    }
    o.shard_count = n;
    o.shard_index = i - p.first;
    // The options are already overwritten when this check fails. For example, TEST_TOTAL_SHARDS=2
    // with TEST_SHARD_INDEX=2 reports the variable names with checkShard's message.
    if (std::string bad = checkShard(o); !bad.empty()) return std::string(p.count) + ", " + p.index + ": " + bad;
    return {};
  }
  // When no pair is set, the defaults of one shard, index 0, are kept.
  return {};
}

}  // namespace quor::driver
