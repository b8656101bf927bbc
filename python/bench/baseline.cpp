// What the Python benchmark compares with: the same library calls made from
// C++, through a plain C interface that ctypes loads.
#include <cstddef>
#include <cstdint>
#include <span>

#include "../src/backend.hpp"
#include "quor/math.hpp"
#include "quor/world.hpp"

using quor::HomVec4;

namespace {

std::span<const HomVec4> vectors(const double* data, std::size_t n) {
  return {reinterpret_cast<const HomVec4*>(data), n};
}

}  // namespace

extern "C" {

// The calls quor.fs_distance and quor.log_map make, on n pairs.
[[gnu::visibility("default")]] void baseline_fs_distance(const double* a, const double* b, double* out, std::size_t n) {
  quor::python::fsDistance(vectors(a, n), vectors(b, n), {out, n});
}

[[gnu::visibility("default")]] void baseline_log_map(const double* p, const double* q, double* out, std::size_t n) {
  quor::python::logMap(vectors(p, n), vectors(q, n), {reinterpret_cast<HomVec4*>(out), n});
}

// The math functions that fix the bits of fs_distance and log_map, alone:
// acos of each cosine, and for the logarithm also the sine and cosine of each
// distance (summed, so that no call is dropped). No implementation with these
// bits takes less time than these calls.
[[gnu::visibility("default")]] void baseline_fs_distance_functions(const double* cosines, double* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = quor::math::acos(cosines[i]);
}

[[gnu::visibility("default")]] void baseline_log_map_functions(const double* cosines, const double* distances,
                                                               double* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = quor::math::acos(cosines[i]) + quor::math::sin(distances[i]) + quor::math::cos(distances[i]);
  }
}

// A world as quor.World builds it from a static attractor at (0, 0, 0, 1) of
// mass sun_mass, then n dynamic bodies.
[[gnu::visibility("default")]] void* baseline_world_new(double G, double sun_mass, const double* positions,
                                                        const double* velocities, const double* masses, std::size_t n) {
  auto* world = new quor::QuorWorld({.G = G});
  quor::QuorBody sun = quor::QuorBody::static_(HomVec4::init(0, 0, 0, 1));
  sun.mass = sun_mass;
  world->add(sun, true);
  for (std::size_t i = 0; i < n; ++i) {
    world->add(quor::QuorBody::init(vectors(positions, n)[i], vectors(velocities, n)[i], masses[i]));
  }
  return world;
}

[[gnu::visibility("default")]] void baseline_world_step(void* world, double dt, std::int64_t steps) {
  for (std::int64_t i = 0; i < steps; ++i) static_cast<quor::QuorWorld*>(world)->step(dt);
}

// Positions, 4 per body, into out.
[[gnu::visibility("default")]] void baseline_world_positions(const void* world, double* out) {
  for (const quor::QuorBody& body : static_cast<const quor::QuorWorld*>(world)->bodies()) {
    *out++ = body.position.x, *out++ = body.position.y, *out++ = body.position.z, *out++ = body.position.w;
  }
}

[[gnu::visibility("default")]] void baseline_world_free(void* world) { delete static_cast<quor::QuorWorld*>(world); }
}
