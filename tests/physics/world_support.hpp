// Worlds for the tests of the world and its contact search: random and
// clustered bodies, the plain loop over all pairs, and contact lists compared
// bit for bit.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <span>
#include <vector>

#include "physics_support.hpp"
#include "quor/collision.hpp"
#include "quor/contacts.hpp"

namespace quor::test {

/// A point spread evenly over S³ (a normalised Gaussian 4-vector).
inline HomVec4 randomPoint(std::mt19937_64& rng) {
  std::normal_distribution<double> gauss;
  return HomVec4{gauss(rng), gauss(rng), gauss(rng), gauss(rng)}.normalize();
}

/// A point within about spread of centre, on either sign of it.
inline HomVec4 near(std::mt19937_64& rng, HomVec4 centre, double spread) {
  std::normal_distribution<double> gauss(0.0, spread);
  const double sign = std::uniform_int_distribution<int>(0, 1)(rng) == 0 ? 1.0 : -1.0;
  const HomVec4 p{centre.x + gauss(rng), centre.y + gauss(rng), centre.z + gauss(rng), centre.w + gauss(rng)};
  return HomVec4{sign * p.x, sign * p.y, sign * p.z, sign * p.w}.normalize();
}

/// The contacts as the plain loop over all pairs finds them.
inline std::vector<Contact> allPairContacts(std::span<const QuorBody> bodies, double threshold) {
  std::vector<Contact> contacts;
  for (std::size_t a = 0; a < bodies.size(); ++a) {
    for (std::size_t b = a + 1; b < bodies.size(); ++b) {
      const CollisionResult r = checkCollision(bodies[a], bodies[b], threshold);
      if (r.collided) contacts.push_back({static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), r});
    }
  }
  return contacts;
}

inline ::testing::AssertionResult sameContacts(std::span<const Contact> expected, std::span<const Contact> actual) {
  for (std::size_t k = 0; k < std::min(expected.size(), actual.size()); ++k) {
    const Contact& e = expected[k];
    const Contact& a = actual[k];
    if (e.a != a.a || e.b != a.b) {
      return ::testing::AssertionFailure()
             << "contact " << k << ": expected (" << e.a << ", " << e.b << "), got (" << a.a << ", " << a.b << ")";
    }
    auto r = sameBits(e.result.fs_distance, a.result.fs_distance);
    if (r) r = same(e.result.normal, a.result.normal);
    if (!r) return ::testing::AssertionFailure() << "contact (" << e.a << ", " << e.b << "): " << r.message();
  }
  if (expected.size() != actual.size()) {
    return ::testing::AssertionFailure() << expected.size() << " contacts expected, " << actual.size() << " found";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace quor::test

#define EXPECT_SAME_CONTACTS(expected, actual) EXPECT_TRUE(::quor::test::sameContacts((expected), (actual)))
