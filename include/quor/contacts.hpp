/// @file
/// Contacts among many bodies at once: every pair closer than a threshold,
/// found without testing all pairs, decided by checkCollision.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quor/body.hpp"
#include "quor/collision.hpp"
#include "quor/export.hpp"

namespace quor {

/// A pair of bodies in contact: their places a < b in the array searched,
/// and checkCollision(bodies[a], bodies[b], threshold) as it returned.
struct Contact {
  /// The first body's place, the smaller of the two.
  std::uint32_t a;
  /// The second body's place.
  std::uint32_t b;
  /// What checkCollision(bodies[a], bodies[b], threshold) returned.
  CollisionResult result;
};

/// Every pair a < b with checkCollision(bodies[a], bodies[b], threshold)
/// .collided, in (a, b) order: exactly what the loop over all pairs finds,
/// with the same bits, whatever the number of threads.
///
/// A broad phase proposes the pairs that can touch (a grid over the unit
/// vectors of the positions, each stored with its antipode, with a margin
/// that covers rounding) and checkCollision decides each; positions whose
/// distance the grid cannot bound (zero, tiny, huge or not finite) are
/// proposed with every other body. Spread bodies at a small threshold cost
/// about N log N. A threshold of 0 or below finds nothing (no distance is
/// negative); a NaN threshold, or one so large that the grid would not
/// help, tests all pairs.
///
/// threads is how many threads search; below 1 it is a panic. More than
/// 2^32 - 1 bodies is a panic too.
QUOR_API std::vector<Contact> findContacts(std::span<const QuorBody> bodies, double threshold, int threads = 1);

/// Panics unless threads is at least 1: "thread count {threads}: at least one
/// thread is needed".
QUOR_API void checkThreadCount(int threads);

}  // namespace quor
