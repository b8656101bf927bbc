// Checks quor's correctly rounded functions against MPFR, bit for bit:
//   portable_math_check [--count N] [--seed S] [--hard FILE]...
//     N random inputs per function, then every line of each FILE; exit 0
//     when no result differs.
//   portable_math_check --search FUNCTION N
//     prints those of N random inputs whose exact result lies within 2^-20
//     ulp of a tie: material for the lists of hard cases.
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "inputs.hpp"
#include "quor/portable_math.hpp"
#include "reference.hpp"

namespace quor::check {
namespace {

// One row per function. Only pow's row is binary, so only pow has its y read from files and
// printed. The unary functions share the two-argument signature through lambdas that ignore y,
// which lets check and search treat every row alike.
struct Function {
  const char* name;
  bool binary;
  double (*portable)(double, double);
  double (*reference)(double, double);
  Input (*input)(Rng&);
};

// Random checks run and report in this order.
const Function functions[] = {
    {"cos", false, [](double x, double) { return portable::cos(x); }, [](double x, double) { return referenceCos(x); },
     trigInput},
    {"sin", false, [](double x, double) { return portable::sin(x); }, [](double x, double) { return referenceSin(x); },
     trigInput},
    {"acos", false, [](double x, double) { return portable::acos(x); },
     [](double x, double) { return referenceAcos(x); }, acosInput},
    {"pow", true, portable::pow, referencePow, powInput},
};

// Exact, linear match on the name; nullptr for an unknown name, which checkFile and --search both
// treat as a usage error.
const Function* find(const std::string& name) {
  for (const Function& f : functions)
    if (name == f.name) return &f;
  return nullptr;
}

// Equal bits, or both NaN (a NaN's sign and payload are not specified).
bool same(double a, double b) {
  // Comparing the bits tells +0 from -0, so a sign error on zero counts as a difference; a != a
  // holds only for NaN.
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (a != a && b != b);
}

struct Tally {
  long checked = 0;
  long differences = 0;
};

// Counts every input, but prints only the first 10 differences of a tally so a broken function
// cannot flood the output; counting goes on past 10.
void check(const Function& f, Input in, Tally& tally) {
  const double got = f.portable(in.x, in.y);
  const double want = f.reference(in.x, in.y);
  ++tally.checked;
  if (same(got, want)) return;
  if (++tally.differences <= 10) {
    if (f.binary)
      std::printf("DIFFERENCE %s(%a, %a): got %a, MPFR %a\n", f.name, in.x, in.y, got, want);
    else
      std::printf("DIFFERENCE %s(%a): got %a, MPFR %a\n", f.name, in.x, got, want);
  }
}

// Lines "function x [y]" with hexadecimal or decimal numbers; # starts a comment.
bool checkFile(const char* path, Tally& tally) {
  std::ifstream file(path);
  if (!file) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return false;
  }
  std::string line;
  int line_number = 0;
  while (std::getline(file, line)) {
    ++line_number;
    // With no '#', find returns npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    std::istringstream fields(line);
    std::string name, x, y;
    // Blank and comment-only lines have no name and are skipped.
    if (!(fields >> name)) continue;
    const Function* f = find(name);
    // An unknown name or a missing operand stops this file with false; lines already checked stay
    // counted, and extra fields are ignored.
    if (f == nullptr || !(fields >> x) || (f->binary && !(fields >> y))) {
      std::fprintf(stderr, "%s:%d: expected 'function x [y]'\n", path, line_number);
      return false;
    }
    // strtod reads both hex floats such as 0x1.8p+1 and decimal; text it cannot parse becomes 0.
    check(*f, {std::strtod(x.c_str(), nullptr), f->binary ? std::strtod(y.c_str(), nullptr) : 0.0}, tally);
  }
  return true;
}

// Uses the same input generators as the random checks, but calls only the reference.
int search(const Function& f, long count, std::uint64_t seed) {
  Rng rng(seed);
  for (long i = 0; i < count; ++i) {
    const Input in = f.input(rng);
    const double r = f.reference(in.x, in.y);
    // Subnormal results are skipped because distanceToTie measures against a 53-bit grid, which is
    // not where binary64 rounds them.
    if (!std::isfinite(r) || r == 0 || std::fabs(r) < 0x1p-1022) continue;
    const double d = distanceToTie(f.name, in.x, in.y);
    if (d >= 0x1p-20) continue;
    if (f.binary)
      std::printf("%s %a %a  # 2^%.1f ulp from a tie\n", f.name, in.x, in.y, std::log2(d));
    else
      std::printf("%s %a  # 2^%.1f ulp from a tie\n", f.name, in.x, std::log2(d));
  }
  return 0;
}

}  // namespace
}  // namespace quor::check

int main(int argc, char** argv) {
  using namespace quor::check;
  long count = 100000;
  std::uint64_t seed = 20261212;
  Tally tally;
  bool files_ok = true;
  const char* only = nullptr;
  // Options take effect in order: each --hard file is checked when met, and --search returns at
  // once, so only a --seed placed before it applies.
  for (int i = 1; i < argc; ++i) {
    // An option without its value falls through to the usage message.
    const bool has_value = i + 1 < argc;
    if (std::strcmp(argv[i], "--count") == 0 && has_value) {
      count = std::atol(argv[++i]);
    } else if (std::strcmp(argv[i], "--seed") == 0 && has_value) {
      // Base 0 takes decimal, 0x hexadecimal, or octal with a leading 0.
      seed = std::strtoull(argv[++i], nullptr, 0);
    } else if (std::strcmp(argv[i], "--only") == 0 && has_value) {
      only = argv[++i];
    } else if (std::strcmp(argv[i], "--hard") == 0 && has_value) {
      // checkFile is called before the &&, so every file is read even after one fails.
      files_ok = checkFile(argv[++i], tally) && files_ok;
    } else if (std::strcmp(argv[i], "--search") == 0 && i + 2 < argc && find(argv[i + 1]) != nullptr) {
      return search(*find(argv[i + 1]), std::atol(argv[i + 2]), seed);
    } else {
      std::fprintf(stderr,
                   "usage: portable_math_check [--count N] [--seed S] [--only FUNCTION] [--hard FILE]...\n"
                   "       portable_math_check [--seed S] --search FUNCTION N\n");
      return 2;
    }
  }
  if (tally.checked > 0) std::printf("hard cases: %ld checked, %ld differences\n", tally.checked, tally.differences);
  for (const Function& f : functions) {
    // --only limits just the random phase; a name that matches no row runs no random checks and
    // raises no error.
    if (only != nullptr && std::strcmp(only, f.name) != 0) continue;
    Tally random;
    // Each function restarts from the seed, so its inputs do not depend on which functions ran
    // before it.
    Rng rng(seed);
    for (long i = 0; i < count; ++i) check(f, f.input(rng), random);
    std::printf("%s: %ld random inputs, %ld differences\n", f.name, random.checked, random.differences);
    tally.differences += random.differences;
  }
  // Exit 1 for any difference or unreadable or malformed file; usage errors exit 2.
  return files_ok && tally.differences == 0 ? 0 : 1;
}
