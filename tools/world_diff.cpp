/*
 * Compares two worlds in a fixed order and reports only the first mismatch: the four header values
 * (three settings and the last step size), then the body count, then each body's fifteen doubles,
 * kind, active flag and attracts flag. Doubles are compared by their bits after folding every NaN
 * into one pattern. The mismatch is returned as one line showing both values in hex and decimal.
 */
#include "world_diff.hpp"

#include <array>
#include <bit>
#include <cinttypes>
#include <cstdio>

namespace quor {
namespace {

// Every NaN, whatever its sign or payload, becomes one quiet-NaN pattern, so two NaNs match; other
// values must match bit for bit, so 0.0 and -0.0 differ.
std::uint64_t bitsOf(double x) { return x != x ? 0x7ff8000000000000u : std::bit_cast<std::uint64_t>(x); }

std::string both(double a, double b) {
  char text[160];
  // The raw bits are printed rather than bitsOf, and %.17g gives enough digits to tell apart any
  // two distinct doubles.
  std::snprintf(text, sizeof text, "0x%016" PRIx64 " (%.17g) vs 0x%016" PRIx64 " (%.17g)",
                std::bit_cast<std::uint64_t>(a), a, std::bit_cast<std::uint64_t>(b), b);
  return text;
}

std::string both(std::uint64_t a, std::uint64_t b) {
  char text[96];
  std::snprintf(text, sizeof text, "0x%" PRIx64 " (%" PRIu64 ") vs 0x%" PRIx64 " (%" PRIu64 ")", a, a, b, b);
  return text;
}

// A body's doubles in the order a snapshot stores them, and their names.
constexpr const char* FIELD_NAMES[15] = {"position.x",    "position.y",    "position.z",   "position.w",
                                         "velocity.x",    "velocity.y",    "velocity.z",   "velocity.w",
                                         "mass",          "restitution",   "friction",     "force_accum.x",
                                         "force_accum.y", "force_accum.z", "force_accum.w"};

// The order must match FIELD_NAMES index for index, or a mismatch is reported under the wrong
// name.
std::array<double, 15> fields(const QuorBody& b) {
  return {b.position.x, b.position.y,    b.position.z,    b.position.w,    b.velocity.x,
          b.velocity.y, b.velocity.z,    b.velocity.w,    b.mass,          b.restitution,
          b.friction,   b.force_accum.x, b.force_accum.y, b.force_accum.z, b.force_accum.w};
}

}  // namespace

std::optional<std::string> firstDifference(const QuorWorld& a, const QuorWorld& b) {
  const WorldSettings& sa = a.settings();
  const WorldSettings& sb = b.settings();
  const struct {
    const char* name;
    double x, y;
  } header[] = {{"settings.G", sa.G, sb.G},
                {"settings.damping", sa.damping, sb.damping},
                {"settings.contact_threshold", sa.contact_threshold, sb.contact_threshold},
                {"last step size", a.lastStepSize(), b.lastStepSize()}};
  for (const auto& h : header) {
    if (bitsOf(h.x) != bitsOf(h.y)) return std::string(h.name) + ": " + both(h.x, h.y);
  }
  // Checking the counts first keeps b.bodies()[i] within range in the loop below.
  if (a.size() != b.size()) return "body count: " + both(std::uint64_t{a.size()}, std::uint64_t{b.size()});
  for (std::uint32_t i = 0; i < a.size(); ++i) {
    const QuorBody& x = a.bodies()[i];
    const QuorBody& y = b.bodies()[i];
    const std::string body = "body " + std::to_string(i) + " ";
    const std::array<double, 15> u = fields(x), v = fields(y);
    for (std::size_t k = 0; k < u.size(); ++k) {
      if (bitsOf(u[k]) != bitsOf(v[k])) return body + FIELD_NAMES[k] + ": " + both(u[k], v[k]);
    }
    if (x.body_type != y.body_type) {
      return body + "kind: " +
             both(std::uint64_t{static_cast<std::uint8_t>(x.body_type)},
                  std::uint64_t{static_cast<std::uint8_t>(y.body_type)});
    }
    if (x.active != y.active) return body + "active: " + both(std::uint64_t{x.active}, std::uint64_t{y.active});
    // Whether a body attracts is held by the world, not the body, so it is asked by id.
    const bool pa = a.attracts(BodyId{i}), pb = b.attracts(BodyId{i});
    if (pa != pb) return body + "attracts: " + both(std::uint64_t{pa}, std::uint64_t{pb});
  }
  return std::nullopt;
}

}  // namespace quor
