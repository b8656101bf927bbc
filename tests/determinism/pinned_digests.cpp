// The pinned determinism check: each scene of quor_snapshot run for 1,000
// steps on several thread counts, its digests after steps 1, 10, 100 and 1,000
// compared with those committed in pinned_digests.txt for this build's math
// mode. Built by scripts/check-determinism.sh straight from the library's
// sources for every compiler, optimisation, linkage and target it checks.
//
//   quor_pinned_digests check PINS [--threads 1,2,3,4,7,8]
//   quor_pinned_digests print                 the pins of this build, to commit
//   quor_pinned_digests mode PINS             which of the file's pins this build
//                                             must meet: portable, default or none
//   quor_pinned_digests trace SCENE STEPS     every step's digest, one a line
//   quor_pinned_digests dump SCENE STEP FILE  the snapshot after STEP steps
//   quor_pinned_digests diff A B              the first field where two differ
//
// Default-mode pins hold for one C library code path only: the file names it
// with a probe (a digest of cos, sin, acos and pow on fixed inputs), and a
// machine whose probe differs skips them with a message.
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "quor/math.hpp"
#include "quor/snapshot.hpp"
#include "scenes.hpp"
#include "world_diff.hpp"

namespace {

using namespace quor;

#if QUOR_PORTABLE_MATH
constexpr const char* MODE = "portable";
#else
constexpr const char* MODE = "default";
#endif

constexpr int PINNED_STEPS[] = {1, 10, 100, 1000};
constexpr int LAST_STEP = 1000;

// A digest of the math functions on fixed inputs: equal exactly when this
// machine's functions give the bits of the machine the pins were made on.
std::string mathProbe() {
  std::uint64_t h = 0xcbf29ce484222325u;
  const auto add = [&h](double x) {
    std::uint64_t u = std::bit_cast<std::uint64_t>(x);
    for (int i = 0; i < 8; ++i, u >>= 8) h = (h ^ (u & 0xff)) * 0x100000001b3u;
  };
  std::uint64_t state = 12345;
  for (int k = 0; k < 20000; ++k) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const double x = static_cast<double>(state >> 11) * 0x1p-53;  // [0, 1)
    add(math::cos(4 * x - 2));
    add(math::sin(4 * x - 2));
    add(math::acos(2 * x - 1));
    add(math::pow(x + 0.5, 3 * x - 1.5));
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

QuorWorld scene(const std::string& name) {
  QuorWorld world;
  if (!scenes::make(name, world)) {
    std::fprintf(stderr, "unknown scene %s\n", name.c_str());
    std::exit(2);
  }
  return world;
}

struct Pins {
  std::string probe;                                      // for the default mode
  std::map<std::pair<std::string, int>, std::string> at;  // (scene, step) -> digest
};

// Lines "MODE probe HEX" and "MODE SCENE STEP DIGEST"; # starts a comment.
bool readPins(const char* path, Pins& pins) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string mode, what;
    words >> mode >> what;
    if (mode != MODE) continue;
    if (what == "probe") {
      words >> pins.probe;
    } else {
      int step = 0;
      std::string digest;
      words >> step >> digest;
      pins.at[{what, step}] = digest;
    }
  }
  return true;
}

// Replays a scene on two thread counts side by side and names the first step,
// body and field where they part.
void replayBoth(const std::string& name, int a_threads, int b_threads) {
  QuorWorld a = scene(name), b = scene(name);
  a.setThreads(a_threads);
  b.setThreads(b_threads);
  const double dt = a.lastStepSize();
  for (int step = 1; step <= LAST_STEP; ++step) {
    a.step(dt);
    b.step(dt);
    if (const auto where = firstDifference(a, b)) {
      std::printf("  replayed on %d and %d threads, they part at step %d: %s\n", a_threads, b_threads, step,
                  where->c_str());
      return;
    }
  }
}

std::string pinned(const Pins& pins, const std::string& scene, int step) {
  const auto pin = pins.at.find({scene, step});
  return pin == pins.at.end() ? "(none)" : pin->second;
}

int check(const char* path, const std::vector<int>& thread_counts) {
  Pins pins;
  if (!readPins(path, pins)) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 2;
  }
  if (std::strcmp(MODE, "default") == 0) {
    const std::string probe = mathProbe();
    if (probe != pins.probe) {
      std::printf(
          "SKIPPED default-mode pins: this machine's C library math (probe %s) is not the one they were "
          "made with (probe %s)\n",
          probe.c_str(), pins.probe.c_str());
      return 0;
    }
  }
  int failures = 0;
  for (const std::string_view view : scenes::names()) {
    const std::string name(view);
    std::map<int, std::vector<std::string>> digests;  // threads -> digest at each pinned step
    for (const int threads : thread_counts) {
      QuorWorld world = scene(name);
      world.setThreads(threads);
      const double dt = world.lastStepSize();
      for (int step = 1; step <= LAST_STEP; ++step) {
        world.step(dt);
        for (const int pinned : PINNED_STEPS) {
          if (step == pinned) digests[threads].push_back(worldDigest(world).hex());
        }
      }
    }
    // The first thread count that misses a pin is named; the others only
    // when they miss it otherwise.
    int good_threads = 0;
    std::vector<int> bad;
    for (const int threads : thread_counts) {
      std::size_t k = 0;
      while (k < std::size(PINNED_STEPS) && digests[threads][k] == pinned(pins, name, PINNED_STEPS[k])) ++k;
      if (k == std::size(PINNED_STEPS)) {
        if (good_threads == 0) good_threads = threads;
        continue;
      }
      if (bad.empty() || digests[threads] != digests[bad.front()]) {
        std::printf("MISMATCH %s mode, scene %s, %d threads: first at step %d, digest %s, pinned %s\n", MODE,
                    name.c_str(), threads, PINNED_STEPS[k], digests[threads][k].c_str(),
                    pinned(pins, name, PINNED_STEPS[k]).c_str());
      }
      bad.push_back(threads);
    }
    failures += static_cast<int>(bad.size());
    if (!bad.empty() && good_threads != 0) replayBoth(name, good_threads, bad.front());
    if (!bad.empty() && good_threads == 0) {
      std::printf("  every thread count (%zu) misses it alike: the library computes other bits here\n",
                  thread_counts.size());
    }
    if (bad.empty()) {
      std::printf("ok %s mode, scene %s, threads", MODE, name.c_str());
      for (const int t : thread_counts) std::printf(" %d", t);
      std::printf(": %zu pinned digests\n", std::size(PINNED_STEPS));
    }
  }
  return failures == 0 ? 0 : 1;
}

// "none" for a default build on a C library other than the pins' (the probe
// differs): those pins are not this machine's to meet.
int mode(const char* path) {
  Pins pins;
  if (!readPins(path, pins)) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 2;
  }
  const bool applies = std::strcmp(MODE, "default") != 0 || mathProbe() == pins.probe;
  std::printf("%s\n", applies ? MODE : "none");
  return 0;
}

int print() {
  if (std::strcmp(MODE, "default") == 0) std::printf("%s probe %s\n", MODE, mathProbe().c_str());
  for (const std::string_view view : scenes::names()) {
    const std::string name(view);
    QuorWorld world = scene(name);
    const double dt = world.lastStepSize();
    for (int step = 1; step <= LAST_STEP; ++step) {
      world.step(dt);
      for (const int pinned : PINNED_STEPS) {
        if (step == pinned) std::printf("%s %s %d %s\n", MODE, name.c_str(), step, worldDigest(world).hex().c_str());
      }
    }
  }
  return 0;
}

int trace(const std::string& name, int steps) {
  QuorWorld world = scene(name);
  const double dt = world.lastStepSize();
  for (int step = 1; step <= steps; ++step) {
    world.step(dt);
    std::printf("%d %s\n", step, worldDigest(world).hex().c_str());
  }
  return 0;
}

int dump(const std::string& name, int steps, const char* path) {
  QuorWorld world = scene(name);
  const double dt = world.lastStepSize();
  for (int step = 1; step <= steps; ++step) world.step(dt);
  const SnapshotError error = saveSnapshotFile(world, path);
  if (!error.ok()) std::fprintf(stderr, "%s: %s\n", path, error.message().c_str());
  return error.ok() ? 0 : 3;
}

int diff(const char* a_path, const char* b_path) {
  QuorWorld a, b;
  for (const auto& [path, world] : {std::pair{a_path, &a}, std::pair{b_path, &b}}) {
    const SnapshotError error = loadSnapshotFile(path, *world);
    if (!error.ok()) std::fprintf(stderr, "%s: %s\n", path, error.message().c_str());
    if (!error.ok()) return 3;
  }
  const auto where = firstDifference(a, b);
  if (where) std::printf("%s\n", where->c_str());
  return where ? 1 : 0;
}

std::vector<int> parseThreads(const char* text) {
  std::vector<int> counts;
  for (const char* p = text; *p != '\0';) {
    char* end = nullptr;
    const long n = std::strtol(p, &end, 10);
    if (end == p || n < 1 || n > 256) return {};
    counts.push_back(static_cast<int>(n));
    p = *end == ',' ? end + 1 : end;
    if (*end != ',' && *end != '\0') return {};
  }
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "check" && (argc == 3 || (argc == 5 && std::strcmp(argv[3], "--threads") == 0))) {
    const std::vector<int> threads = argc == 5 ? parseThreads(argv[4]) : std::vector<int>{1, 2, 3, 4, 7, 8};
    if (!threads.empty()) return check(argv[2], threads);
  }
  if (command == "print" && argc == 2) return print();
  if (command == "mode" && argc == 3) return mode(argv[2]);
  if (command == "trace" && argc == 4) return trace(argv[2], std::atoi(argv[3]));
  if (command == "dump" && argc == 5) return dump(argv[2], std::atoi(argv[3]), argv[4]);
  if (command == "diff" && argc == 4) return diff(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: quor_pinned_digests check PINS [--threads 1,2,3,4,7,8] | print | mode PINS | trace SCENE STEPS |"
               " dump SCENE STEP FILE | diff A B\n");
  return 2;
}
