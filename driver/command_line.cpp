#include "command_line.hpp"

#include <charconv>
#include <cmath>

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
    "  --list                print the selected names, one a line, and exit\n"
    "  -h, --help            print this text\n"
    "\n"
    "Exit status: 0 nothing failed, crashed, timed out, leaked or logged an\n"
    "error; 1 something did; 2 usage error; 3 the program could not be driven\n"
    "(start-up, version, protocol); 128+N interrupted by signal N.\n";

namespace {

template <class T>
bool parseWhole(const std::string& text, T& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

}  // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine parsed;
  Options& o = parsed.options;
  std::size_t i = 0;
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
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      inline_value = arg.substr(eq + 1);
      arg.resize(eq);
    } else if (arg.size() > 2 && arg.rfind("-j", 0) == 0) {
      inline_value = arg.substr(2);
      arg = "-j";
    }
    auto value = [&]() -> std::optional<std::string> {
      if (inline_value) return inline_value;
      if (i < args.size()) return args[i++];
      return std::nullopt;
    };
    auto flag = [&](bool& target) {
      if (inline_value) return false;
      target = true;
      return true;
    };

    if (arg == "-h" || arg == "--help") {
      parsed.help = true;
      return parsed;
    }
    if (arg == "--shuffle" || arg == "--fail-fast" || arg == "--list") {
      bool& target = arg == "--shuffle" ? o.shuffle : arg == "--fail-fast" ? o.fail_fast : o.list;
      if (!flag(target)) return fail(arg + " takes no value");
      continue;
    }
    const std::optional<std::string> v = value();
    if (!v) return fail(arg + " needs a value");
    if (arg == "-j" || arg == "--jobs") {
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
      if (!parseWhole(*v, seconds) || !std::isfinite(seconds) || seconds < 0 || seconds > 86400) {
        return fail("--timeout wants 0 to 86400 seconds, not " + *v);
      }
      o.timeout = std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000)));
    } else if (arg == "--junit") {
      o.junit_path = *v;
    } else if (arg == "--json") {
      o.json_path = *v;
    } else {
      return fail("unknown option " + arg);
    }
  }
  if (i >= args.size()) return fail("no program to drive");
  o.command.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return parsed;
}

}  // namespace quor::driver
