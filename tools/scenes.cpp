#include "scenes.hpp"

#include <cmath>
#include <cstdint>
#include <random>

#include "quor/math.hpp"

namespace quor::scenes {
namespace {

constexpr double PI = 3.14159265358979323846;

// Uniform in [lo, hi) from the generator's integers (the library's
// distributions differ between standard libraries).
struct Draw {
  std::mt19937_64 rng;
  double in(double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(rng() >> 11) * 0x1p-53); }
};

// A point d from the pole (0, 0, 0, 1) in the direction (a, b, c) there.
HomVec4 awayFromPole(double d, double a, double b, double c) {
  const double n = std::sqrt(a * a + b * b + c * c);
  const double s = math::sin(d);
  return {s * a / n, s * b / n, s * c / n, math::cos(d)};
}

// The velocity of a circular orbit about an attractor of mass GM at the pole,
// at p in the tangent direction t (orthogonal to p and to the pole).
HomVec4 orbitVelocity(double GM, HomVec4 p, HomVec4 t, double mass) {
  const double d = math::acos(p.w);
  const double speed = std::sqrt(GM / (mass * math::sin(d) * math::cos(d)));
  const double n = std::sqrt(t.dot(t));
  return {speed * t.x / n, speed * t.y / n, speed * t.z / n, speed * t.w / n};
}

void moon(QuorWorld& world) {
  world = QuorWorld({.G = 1e-3, .damping = 0.0, .contact_threshold = 0.03});
  QuorBody sun = QuorBody::static_(HomVec4::init(0, 0, 0, 1));
  sun.mass = 1.0;
  world.add(sun, true);
  world.add(QuorBody::init(HomVec4::init(0.4794, 0, 0, 0.8776), HomVec4::init(0, 0.154, 0, 0), 0.1));
  world.setLastStepSize(0.01);
}

void swarm(QuorWorld& world) {
  constexpr double G = 1e-3, PLANET = 0.003, LIGHT = 0.1;
  world = QuorWorld({.G = G, .damping = 0.0, .contact_threshold = 0.03});
  QuorBody sun = QuorBody::static_({0, 0, 0, 1});
  sun.mass = 1.0;
  world.add(sun, true);
  const struct {
    double d;
    HomVec4 along, across;
  } planets[] = {
      {0.45, {1, 0, 0, 0}, {0, 1, 0.2, 0}},
      {0.75, {0, 1, 0, 0}, {-1, 0, 0.5, 0}},
      {1.05, {0, 0, 1, 0}, {0.3, 1, 0, 0}},
  };
  for (const auto& p : planets) {
    const HomVec4 at = awayFromPole(p.d, p.along.x, p.along.y, p.along.z);
    const double k = p.along.dot(p.across);
    const HomVec4 across{p.across.x - k * p.along.x, p.across.y - k * p.along.y, p.across.z - k * p.along.z, 0};
    world.add(QuorBody::init(at, orbitVelocity(G, at, across, PLANET), PLANET), true);
  }
  // Light bodies in a loose ring, slower than circular: some fall inwards and
  // pass the planets, and touch.
  Draw draw{std::mt19937_64(2024)};
  constexpr int COUNT = 36;
  for (int k = 0; k < COUNT; ++k) {
    const double phi = 2 * PI * k / COUNT;
    const double d = draw.in(0.45, 0.75);
    const double lift = draw.in(-0.25, 0.25);
    const HomVec4 at = awayFromPole(d, math::cos(phi), math::sin(phi), lift);
    const double tilt = draw.in(-0.1, 0.1);
    const HomVec4 v = orbitVelocity(G, at, {-math::sin(phi), math::cos(phi), tilt, 0}, LIGHT);
    const double slow = draw.in(0.55, 0.9);
    world.add(QuorBody::init(at, {slow * v.x, slow * v.y, slow * v.z, slow * v.w}, LIGHT));
  }
  world.setLastStepSize(0.01);
}

void cluster(QuorWorld& world) {
  world = QuorWorld({.G = 2e-4, .damping = 0.02, .contact_threshold = 0.01});
  Draw draw{std::mt19937_64(31337)};
  const auto near = [&](double spread) {
    const double x = draw.in(-spread, spread), y = draw.in(-spread, spread), z = draw.in(-spread, spread);
    return HomVec4::init(x, y, z, 1.0);  // normalised by init
  };
  // Four heavy bodies circling each other: their mutual pulls make the
  // cluster chaotic.
  for (int k = 0; k < 4; ++k) {
    const HomVec4 at = near(0.06);
    const HomVec4 v{draw.in(-0.05, 0.05), draw.in(-0.05, 0.05), draw.in(-0.05, 0.05), 0};
    world.add(QuorBody::init(at, v, 1.0), true);
  }
  for (int k = 0; k < 2000; ++k) {
    const HomVec4 at = near(0.1);
    const HomVec4 v{draw.in(-0.02, 0.02), draw.in(-0.02, 0.02), draw.in(-0.02, 0.02), 0};
    world.add(QuorBody::init(at, v, 0.01 * draw.in(0.5, 1.5)));
  }
  world.setLastStepSize(0.01);
}

}  // namespace

std::span<const std::string_view> names() {
  static constexpr std::string_view all[] = {"moon", "swarm", "cluster"};
  return all;
}

bool make(std::string_view name, QuorWorld& world) {
  if (name == "moon")
    moon(world);
  else if (name == "swarm")
    swarm(world);
  else if (name == "cluster")
    cluster(world);
  else
    return false;
  return true;
}

}  // namespace quor::scenes
