#include "quor/world.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <vector>

#include "batch/target.hpp"
#include "body_motion.hpp"
#include "quor/forces.hpp"
#include "quor/panic.hpp"

namespace quor {
namespace {

HomVec4 plus(HomVec4 a, HomVec4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }

/// The rest of a dynamic, active body's motion once its gravity is summed.
void finishMove(QuorBody& body, HomVec4 force, const WorldSettings& settings, double dt) {
  if (settings.damping != 0.0) force = plus(force, dampingForce(body.velocity, settings.damping));
  detail::integrateStepInline(body, dt, force);
}

#if QUOR_PORTABLE_MATH
// The gravity kernels read the bodies' positions as doubles, a body apart.
static_assert(offsetof(QuorBody, position) == 0 && sizeof(QuorBody) % sizeof(double) == 0);
// Bodies whose gravity one call of the kernel sums: its forces stay on the
// stack, and the threads share the work in blocks.
constexpr std::size_t GRAVITY_BLOCK = 64;
#endif

}  // namespace

BodyId QuorWorld::add(const QuorBody& body, bool attracts) {
  if (bodies_.size() >= std::numeric_limits<std::uint32_t>::max()) panicOverflow();
  const BodyId id{static_cast<std::uint32_t>(bodies_.size())};
  bodies_.push_back(body);
  attracts_.push_back(0);
  setAttracts(id, attracts);
  return id;
}

void QuorWorld::setAttracts(BodyId id, bool attracts) {
  const std::size_t i = checked(id);
  if ((attracts_[i] != 0) == attracts) return;
  attracts_[i] = attracts ? 1 : 0;
  // Kept in id order: that is the order in which the pulls are summed.
  attractors_.clear();
  for (std::size_t k = 0; k < bodies_.size(); ++k) {
    if (attracts_[k] != 0) attractors_.push_back(static_cast<std::uint32_t>(k));
  }
}

void QuorWorld::setThreads(int threads) {
  checkThreadCount(threads);
  threads_ = threads;
}

std::size_t QuorWorld::checked(BodyId id) const {
  if (id.index >= bodies_.size()) {
    char message[96];
    std::snprintf(message, sizeof message, "unknown body id %u: the world holds %zu bodies", id.index, bodies_.size());
    panic(message);
  }
  return id.index;
}

void QuorWorld::step(double dt) {
  last_dt_ = dt;
  // Every body is pulled towards where the attractors are at the start of
  // the step, whichever moves first.
  pulls_.clear();
  for (const std::uint32_t k : attractors_) pulls_.push_back({k, bodies_[k].position, bodies_[k].mass});

#if QUOR_PORTABLE_MATH
  // The correctly rounded acos, sin and cos have their first passes in SIMD
  // lanes: the pulls on several bodies are summed at once, each body's in
  // attractor order, with the bits of move().
  std::vector<batch::Attractor> attractors;
  for (const Pull& pull : pulls_) {
    attractors.push_back({pull.id, {pull.position.x, pull.position.y, pull.position.z, pull.position.w}, pull.mass});
  }
  const batch::KernelTable& kernels = batch::kernels();
  const auto blocks = static_cast<std::ptrdiff_t>((bodies_.size() + GRAVITY_BLOCK - 1) / GRAVITY_BLOCK);
#pragma omp parallel for num_threads(threads_) if (threads_ > 1) schedule(static)
  for (std::ptrdiff_t b = 0; b < blocks; ++b) {
    const std::size_t begin = static_cast<std::size_t>(b) * GRAVITY_BLOCK;
    const std::size_t n = std::min(GRAVITY_BLOCK, bodies_.size() - begin);
    double forces[4 * GRAVITY_BLOCK];
    kernels.gravity(&bodies_[begin].position.x, sizeof(QuorBody) / sizeof(double), static_cast<std::uint32_t>(begin), n,
                    attractors.data(), attractors.size(), settings_.G, forces);
    for (std::size_t j = 0; j < n; ++j) {
      QuorBody& body = bodies_[begin + j];
      if (body.body_type != QuorBody::BodyType::dynamic || !body.active) continue;
      const double* f = &forces[4 * j];
      finishMove(body, {f[0], f[1], f[2], f[3]}, settings_, dt);
    }
  }
#else
  const auto count = static_cast<std::ptrdiff_t>(bodies_.size());
#pragma omp parallel for num_threads(threads_) if (threads_ > 1) schedule(static)
  for (std::ptrdiff_t i = 0; i < count; ++i) move(static_cast<std::size_t>(i), dt);
#endif

  contacts_ = findContacts(bodies_, settings_.contact_threshold, threads_);
}

void QuorWorld::move(std::size_t i, double dt) {
  QuorBody& body = bodies_[i];
  if (body.body_type != QuorBody::BodyType::dynamic || !body.active) return;
  HomVec4 force = HomVec4::zero();
  for (const Pull& pull : pulls_) {
    if (pull.id != i) force = plus(force, detail::quorGravityInline(body, pull.position, pull.mass, settings_.G));
  }
  finishMove(body, force, settings_, dt);
}

}  // namespace quor
