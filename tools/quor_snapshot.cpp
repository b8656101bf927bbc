// quor_snapshot: make, run, inspect and compare world snapshots.
//
//   quor_snapshot scene NAME --out FILE
//   quor_snapshot run FILE --steps N [--dt DT] [--threads T] --out FILE2 [--record FILE3]
//   quor_snapshot digest FILE
//   quor_snapshot info FILE
//   quor_snapshot diff A B
//   quor_snapshot replay FILE --steps N --check RECORDING [--dt DT] [--threads T]
//
// Exit status: 0 done, 1 diff or replay found a difference, 2 usage error,
// 3 a file that cannot be read, is invalid, or cannot be written (one line on
// standard error naming it, the problem and the byte offset). Output files
// are replaced whole or not at all.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "quor/snapshot.hpp"
#include "quor/version.hpp"
#include "scenes.hpp"
#include "world_diff.hpp"

namespace {

using namespace quor;

constexpr int DIFFERENT = 1;
constexpr int USAGE = 2;
constexpr int BAD_FILE = 3;

constexpr const char* USAGE_TEXT =
    "usage: quor_snapshot scene NAME --out FILE\n"
    "       quor_snapshot run FILE --steps N [--dt DT] [--threads T] --out FILE2 [--record FILE3]\n"
    "       quor_snapshot digest FILE\n"
    "       quor_snapshot info FILE\n"
    "       quor_snapshot diff A B\n"
    "       quor_snapshot replay FILE --steps N --check RECORDING [--dt DT] [--threads T]\n";

int usage(const std::string& problem) {
  std::fprintf(stderr, "quor_snapshot: %s\n%s", problem.c_str(), USAGE_TEXT);
  return USAGE;
}

int fileFault(const std::string& file, const SnapshotError& error) {
  std::fprintf(stderr, "quor_snapshot: %s: %s\n", file.c_str(), error.message().c_str());
  return BAD_FILE;
}

// The command line after the command: positional words and --name value pairs.
struct Arguments {
  std::vector<std::string> words;
  std::map<std::string, std::string> options;
  std::string problem;

  Arguments(int argc, char** argv, std::initializer_list<std::string_view> known) {
    for (int k = 2; k < argc; ++k) {
      const std::string_view a = argv[k];
      if (!a.starts_with("--")) {
        words.emplace_back(a);
        continue;
      }
      if (std::find(known.begin(), known.end(), a) == known.end()) {
        problem = "unknown option " + std::string(a);
      } else if (k + 1 == argc) {
        problem = std::string(a) + " needs a value";
      } else if (!options.emplace(a, argv[++k]).second) {
        problem = std::string(a) + " given twice";
      }
      if (!problem.empty()) return;
    }
  }
  bool has(const char* name) const { return options.contains(name); }
  const std::string& operator[](const char* name) const { return options.at(name); }
};

template <class T>
bool parse(const std::string& text, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

// The common options of run and replay: steps, dt (the snapshot's own by
// default) and threads.
struct Stepping {
  long long steps = 0;
  double dt = 0;
  bool dt_given = false;  // otherwise start() sets dt from the snapshot
  int threads = 1;
};

std::string parseStepping(const Arguments& args, Stepping& s) {
  if (!args.has("--steps")) return "--steps is needed";
  if (!parse(args["--steps"], s.steps) || s.steps < 0) return "--steps takes a count of steps, 0 or more";
  if (args.has("--dt")) {
    if (!parse(args["--dt"], s.dt) || !std::isfinite(s.dt)) return "--dt takes a finite number";
    s.dt_given = true;
  }
  if (args.has("--threads") && (!parse(args["--threads"], s.threads) || s.threads < 1 || s.threads > 1024)) {
    return "--threads takes a count from 1 to 1024";
  }
  return {};
}

int scene(const Arguments& args) {
  if (args.words.size() != 1 || !args.has("--out")) return usage("scene takes a NAME and --out FILE");
  QuorWorld world;
  if (!scenes::make(args.words[0], world)) {
    std::string known;
    for (std::string_view n : scenes::names()) known += std::string(known.empty() ? "" : ", ") + std::string(n);
    return usage("unknown scene " + args.words[0] + " (scenes: " + known + ")");
  }
  const SnapshotError error = saveSnapshotFile(world, args["--out"]);
  return error.ok() ? 0 : fileFault(args["--out"], error);
}

// The start of run and replay: the options checked (FILE and the option
// named `needs`), FILE loaded and set to the threads asked for. 0 when all is
// well, otherwise the exit status.
int start(const Arguments& args, const char* needs, const char* shape, Stepping& s, QuorWorld& world) {
  std::string problem = parseStepping(args, s);
  if (args.words.size() != 1 || !args.has(needs)) problem = shape;
  if (!problem.empty()) return usage(problem);
  if (const SnapshotError e = loadSnapshotFile(args.words[0], world); !e.ok()) return fileFault(args.words[0], e);
  world.setThreads(s.threads);
  if (!s.dt_given) s.dt = world.lastStepSize();
  return 0;
}

int run(const Arguments& args) {
  Stepping s;
  QuorWorld world;
  if (const int status = start(args, "--out", "run takes a FILE, --steps N and --out FILE2", s, world)) return status;
  const double dt = s.dt;
  std::vector<std::uint8_t> recording;
  for (long long k = 0; k < s.steps; ++k) {
    world.step(dt);
    if (args.has("--record")) {
      const std::vector<std::uint8_t> state = saveSnapshot(world);
      recording.insert(recording.end(), state.begin(), state.end());
    }
  }
  if (args.has("--record")) {
    if (const SnapshotError e = replaceFile(recording, args["--record"]); !e.ok())
      return fileFault(args["--record"], e);
  }
  const SnapshotError error = saveSnapshotFile(world, args["--out"]);
  return error.ok() ? 0 : fileFault(args["--out"], error);
}

int digest(const Arguments& args) {
  if (args.words.size() != 1 || !args.options.empty()) return usage("digest takes one FILE");
  QuorWorld world;
  if (const SnapshotError e = loadSnapshotFile(args.words[0], world); !e.ok()) return fileFault(args.words[0], e);
  std::printf("%s\n", worldDigest(world).hex().c_str());
  return 0;
}

int info(const Arguments& args) {
  if (args.words.size() != 1 || !args.options.empty()) return usage("info takes one FILE");
  std::vector<std::uint8_t> bytes;
  QuorWorld world;
  SnapshotError e = readFile(args.words[0], bytes);
  if (e.ok()) e = loadSnapshot(bytes, world);
  if (!e.ok()) return fileFault(args.words[0], e);
  // The header's fields at the offsets docs/snapshot-format.md gives.
  const auto u16 = [&](std::size_t at) { return unsigned{bytes[at]} | unsigned{bytes[at + 1]} << 8; };
  const unsigned version = u16(8) | u16(10) << 16;
  std::printf("format version %u\n", version);
  std::printf("written by quor %u.%u.%u (%s math); read by quor %s\n", u16(12), u16(14), u16(16),
              bytes[18] != 0 ? "portable" : "C library", libraryVersion());
  const WorldSettings& s = world.settings();
  std::printf("settings: G %.17g, damping %.17g, contact threshold %.17g\n", s.G, s.damping, s.contact_threshold);
  std::printf("last step size %.17g\n", world.lastStepSize());
  std::size_t kinds[3] = {0, 0, 0}, active = 0, attracting = 0;
  for (std::uint32_t i = 0; i < world.size(); ++i) {
    const QuorBody& b = world.bodies()[i];
    ++kinds[static_cast<int>(b.body_type)];
    active += b.active ? 1 : 0;
    attracting += world.attracts(BodyId{i}) ? 1 : 0;
  }
  std::printf("bodies %zu: %zu static, %zu dynamic, %zu kinematic; %zu active, %zu attracting\n", world.size(),
              kinds[0], kinds[1], kinds[2], active, attracting);
  std::printf("digest %s\n", worldDigest(world).hex().c_str());
  return 0;
}

int diff(const Arguments& args) {
  if (args.words.size() != 2 || !args.options.empty()) return usage("diff takes two files A B");
  QuorWorld a, b;
  if (const SnapshotError e = loadSnapshotFile(args.words[0], a); !e.ok()) return fileFault(args.words[0], e);
  if (const SnapshotError e = loadSnapshotFile(args.words[1], b); !e.ok()) return fileFault(args.words[1], e);
  const std::optional<std::string> where = firstDifference(a, b);
  if (!where) return 0;
  std::printf("%s\n", where->c_str());
  return DIFFERENT;
}

// Steps FILE and compares it after step k with the k-th state of the
// recording (`run --record`): the first step where the two runs part.
int replay(const Arguments& args) {
  Stepping s;
  QuorWorld world;
  const char* shape = "replay takes a FILE, --steps N and --check RECORDING";
  if (const int status = start(args, "--check", shape, s, world)) return status;
  std::vector<std::uint8_t> recording;
  if (const SnapshotError e = readFile(args["--check"], recording); !e.ok()) return fileFault(args["--check"], e);
  const double dt = s.dt;
  std::size_t at = 0;
  QuorWorld other;
  for (long long k = 1; k <= s.steps; ++k) {
    world.step(dt);
    if (at == recording.size()) {
      return fileFault(args["--check"], {"the recording ends after " + std::to_string(k - 1) + " states", at});
    }
    std::size_t length = 0;
    SnapshotError e = loadSnapshotPrefix(std::span(recording).subspan(at), other, length);
    if (!e.ok()) return fileFault(args["--check"], {"state " + std::to_string(k) + ": " + e.problem, at + e.offset});
    at += length;
    if (const std::optional<std::string> where = firstDifference(world, other)) {
      std::printf("step %lld: %s\n", k, where->c_str());
      return DIFFERENT;
    }
  }
  std::printf("the same states after each of %lld steps\n", s.steps);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage("a command is needed");
  const std::string_view command = argv[1];
  const auto with = [&](std::initializer_list<std::string_view> known, int (*f)(const Arguments&)) {
    const Arguments args(argc, argv, known);
    return args.problem.empty() ? f(args) : usage(args.problem);
  };
  if (command == "scene") return with({"--out"}, scene);
  if (command == "run") return with({"--steps", "--dt", "--threads", "--out", "--record"}, run);
  if (command == "digest") return with({}, digest);
  if (command == "info") return with({}, info);
  if (command == "diff") return with({}, diff);
  if (command == "replay") return with({"--steps", "--dt", "--threads", "--check"}, replay);
  if (command == "--help" || command == "-h") {
    std::fputs(USAGE_TEXT, stdout);
    return 0;
  }
  return usage("unknown command " + std::string(command));
}
