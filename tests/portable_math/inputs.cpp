#include "inputs.hpp"

#include <bit>
#include <cmath>

namespace quor::check {
namespace {

double anyDouble(Rng& rng) { return std::bit_cast<double>(rng()); }

// Uniform in [0, 1) with all 53 bits random.
double unit(Rng& rng) { return static_cast<double>(rng() >> 11) * 0x1p-53; }

double uniform(Rng& rng, double lo, double hi) { return lo + (hi - lo) * unit(rng); }

// A positive double with exponent uniform in [lo, hi).
double logUniform(Rng& rng, int lo, int hi) {
  const int e = lo + static_cast<int>(rng() % static_cast<std::uint64_t>(hi - lo));
  return std::ldexp(1.0 + unit(rng), e);
}

double signed_(Rng& rng, double v) { return (rng() & 1) != 0 ? -v : v; }

}  // namespace

Input trigInput(Rng& rng) {
  switch (rng() % 4) {
    case 0:
      return {anyDouble(rng), 0};
    case 1:
      return {uniform(rng, -10.0, 10.0), 0};
    case 2:
      return {signed_(rng, logUniform(rng, -30, 30)), 0};
    default:  // near the multiples of pi/2 up to 2^20, where cancellation is deepest
      return {
          std::nextafter(std::floor(uniform(rng, 0, 1 << 20)) * 1.5707963267948966, (rng() & 1) != 0 ? 1e300 : -1e300),
          0};
  }
}

Input acosInput(Rng& rng) {
  switch (rng() % 4) {
    case 0:
      return {anyDouble(rng), 0};
    case 1:
      return {uniform(rng, -1.0, 1.0), 0};
    case 2:  // every magnitude up to 1, subnormals included
      return {signed_(rng, std::ldexp(1.0 + unit(rng), -static_cast<int>(rng() % 1075))), 0};
    default:  // next to +-1
      return {signed_(rng, 1.0 - std::ldexp(unit(rng), -static_cast<int>(rng() % 54))), 0};
  }
}

Input powInput(Rng& rng) {
  switch (rng() % 5) {
    case 0:
      return {anyDouble(rng), anyDouble(rng)};
    case 1:  // the usual range
      return {logUniform(rng, -30, 30), uniform(rng, -64.0, 64.0)};
    case 2:  // x next to 1, large y
      return {1.0 + signed_(rng, std::ldexp(unit(rng), -static_cast<int>(rng() % 53))),
              signed_(rng, logUniform(rng, 0, 62))};
    case 3: {  // negative x, integer y
      const double y = static_cast<double>(static_cast<std::int64_t>(rng() % 200) - 100);
      return {-logUniform(rng, -8, 8), y};
    }
    default: {  // results near overflow, underflow and in the subnormals
      const double x = logUniform(rng, -20, 20);
      const double t = (rng() & 1) != 0 ? uniform(rng, 700.0, 712.0) : uniform(rng, -760.0, -700.0);
      return {x, t / std::log(x)};
    }
  }
}

}  // namespace quor::check
