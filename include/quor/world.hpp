/// @file
/// A world of many bodies on S³: gravity from the bodies marked as attractors,
/// optional damping, one integration step each, then the contacts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "quor/body.hpp"
#include "quor/contacts.hpp"
#include "quor/export.hpp"
#include "quor/hom_vec4.hpp"

namespace quor {

namespace detail {
struct WorldAccess;
}  // namespace detail

/// A body's place in its world. Bodies are never removed, so an id stays
/// valid and names the same body for the world's whole life; ids are
/// 0, 1, 2, ... in the order of adding, and Contact::a and Contact::b are
/// ids.
struct BodyId {
  /// The body's place in the world's arrays: 0 for the first body added.
  std::uint32_t index;
  /// Two ids are equal when they name the same body.
  friend bool operator==(BodyId, BodyId) = default;
};

/// The constants of a world's step, read at every step and free to change
/// between steps.
struct WorldSettings {
  /// The gravitational constant passed to quorGravity.
  double G = 1.0;
  /// The gamma of dampingForce; exactly 0 adds no damping term at all.
  double damping = 0.0;
  /// Bodies closer than this Fubini-Study distance touch; 0 finds none.
  double contact_threshold = 0.0;
};

/// Bodies of every kind in flat arrays, stepped together. The world computes
/// what quorGravity, dampingForce, integrateStep and checkCollision compute,
/// from the same inline definitions as those functions, in the order below:
/// its results are theirs, bit for bit, with one exception. Once a field is
/// NaN, the same fields are NaN as in the plain loop, but the sign and
/// payload of those NaNs may differ from it: the compiler may swap the
/// operands of + and × where it inlines them, and on x86-64 a NaN result
/// carries the first operand's NaN. worldDigest hashes every NaN as one, so
/// digests are the same.
///
/// step(dt) runs two phases in this order:
///  1. Motion. The attractors' positions and masses are read first, all at
///     once. Then each dynamic, active body i, independently of the others:
///       force = (0, 0, 0, 0);
///       for each attractor k != i, in id order:
///         force = force + quorGravity(body_i, position_k, mass_k, G);
///       if damping != 0: force = force + dampingForce(velocity_i, damping);
///       integrateStep(body_i, dt, force);
///     each + taken component by component. integrateStep adds the body's
///     own accumulated forces and clears them, as it always does. Other
///     bodies are not touched (their accumulators keep what they hold).
///  2. Contacts. Every pair a < b with checkCollision(body_a, body_b,
///     contact_threshold).collided, in (a, b) order, with its result: the
///     list contacts() returns until the next step.
/// The result is the same, to the last bit, for every thread count: the
/// bodies of phase 1 do not depend on each other, and phase 2 sorts.
///
/// Between steps, bodies may be added, read and written through their ids
/// (position, velocity, kind, active, mass, forces), and attractors marked.
/// An id the world did not hand out, or a thread count below 1, is a panic
/// that names it.
class QUOR_API QuorWorld {
 public:
  /// An empty world with these settings, stepped on one thread.
  explicit QuorWorld(WorldSettings settings = {}) : settings_(settings) {}

  /// Adds a body; attracts says whether its mass pulls the other bodies.
  BodyId add(const QuorBody& body, bool attracts = false);

  /// The body itself, to read or write; the reference lasts until the next
  /// add.
  QuorBody& body(BodyId id) { return bodies_[checked(id)]; }
  /// The body, to read; the reference lasts until the next add.
  const QuorBody& body(BodyId id) const { return bodies_[checked(id)]; }
  /// Every body, in id order; the span lasts until the next add.
  std::span<const QuorBody> bodies() const { return bodies_; }
  /// How many bodies the world holds; the next id handed out.
  std::size_t size() const { return bodies_.size(); }

  /// Whether the body's mass pulls the other bodies.
  bool attracts(BodyId id) const { return attracts_[checked(id)] != 0; }
  /// Marks the body as an attractor or not, from the next step on.
  void setAttracts(BodyId id, bool attracts);

  /// The settings, to change between steps.
  WorldSettings& settings() { return settings_; }
  /// The settings, to read.
  const WorldSettings& settings() const { return settings_; }

  /// How many threads step the world; 1 at first.
  int threads() const { return threads_; }
  /// Sets how many threads step the world; below 1 it is a panic. The
  /// results do not depend on it.
  void setThreads(int threads);

  /// Advances every dynamic, active body by dt (the same time unit as the
  /// velocities), then finds the contacts, in the order given above.
  void step(double dt);

  /// The dt of the last step, or of the last setLastStepSize after it; 0 for
  /// a new world. A snapshot keeps it, so that a resumed run can go on with
  /// the same step; step() itself never reads it.
  double lastStepSize() const { return last_dt_; }
  /// Sets what lastStepSize() says until the next step, as a world that has
  /// not been stepped yet records the step it is meant for.
  void setLastStepSize(double dt) { last_dt_ = dt; }

  /// The contacts found by the last step, in (a, b) order; none before it.
  std::span<const Contact> contacts() const { return contacts_; }

 private:
  struct Pull {
    std::uint32_t id;
    HomVec4 position;
    double mass;
  };

  friend struct detail::WorldAccess;  // the snapshot loader fills the arrays directly

  std::size_t checked(BodyId id) const;
  void move(std::size_t i, double dt);

  WorldSettings settings_;
  int threads_ = 1;
  double last_dt_ = 0.0;
  std::vector<QuorBody> bodies_;
  std::vector<std::uint8_t> attracts_;     // per body; not vector<bool>, whose bits share bytes
  std::vector<std::uint32_t> attractors_;  // ids, ascending
  std::vector<Pull> pulls_;                // phase 1's snapshot, kept to reuse its memory
  std::vector<Contact> contacts_;
};

}  // namespace quor
