// findContacts against the loop over all pairs: random, clustered, antipodal
// and degenerate worlds, thresholds on and next to the distances that occur,
// and every thread count giving the same list.
#include "quor/contacts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "quor/distance.hpp"
#include "world_support.hpp"

namespace quor {
namespace {

using test::allPairContacts;
using test::inf;
using test::nan;

QuorBody at(HomVec4 p) { return QuorBody::init(p, HomVec4::zero(), 1.0); }

std::vector<QuorBody> randomWorld(std::size_t n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<QuorBody> bodies;
  for (std::size_t i = 0; i < n; ++i) bodies.push_back(at(test::randomPoint(rng)));
  return bodies;
}

// Tight clusters, each member on either sign of its centre.
std::vector<QuorBody> clusteredWorld() {
  std::mt19937_64 rng(7);
  std::vector<QuorBody> bodies;
  for (int c = 0; c < 6; ++c) {
    const HomVec4 centre = test::randomPoint(rng);
    for (int k = 0; k < 100; ++k) bodies.push_back(at(test::near(rng, centre, 0.004)));
  }
  return bodies;
}

// Clusters across w = 0, where the sign of w that a point is given flips
// within a cluster: pairs there are close only by way of one point's
// antipode. Some members lie on w = +0 and w = -0 exactly.
std::vector<QuorBody> acrossWZeroWorld() {
  std::mt19937_64 rng(17);
  std::vector<QuorBody> bodies;
  for (const double w : {0.0, 1e-3, -4e-3, 0.012}) {
    HomVec4 centre = test::randomPoint(rng);
    centre.w = 0.0;
    centre = centre.normalize();
    centre.w = w;
    for (int k = 0; k < 100; ++k) {
      HomVec4 p = test::near(rng, centre, 0.004);
      if (k % 10 == 0) p.w = k % 20 == 0 ? 0.0 : -0.0;
      bodies.push_back(at(p));
    }
  }
  return bodies;
}

// Points with their exact antipodes, near-antipodes and copies, and the axes
// (components of exactly ±1 and 0, at the edges of the grid).
std::vector<QuorBody> antipodalWorld() {
  std::mt19937_64 rng(11);
  std::vector<QuorBody> bodies;
  for (const HomVec4 axis : {HomVec4{1, 0, 0, 0}, HomVec4{0, 1, 0, 0}, HomVec4{0, 0, 1, 0}, HomVec4{0, 0, 0, 1}}) {
    bodies.push_back(at(axis));
    bodies.push_back(at({-axis.x, -axis.y, -axis.z, -axis.w}));
  }
  for (int k = 0; k < 150; ++k) {
    const HomVec4 p = test::randomPoint(rng);
    bodies.push_back(at(p));
    bodies.push_back(at({-p.x, -p.y, -p.z, -p.w}));
    bodies.push_back(at({-p.x + 1e-9, -p.y, -p.z, -p.w}));
    bodies.push_back(at(p));
  }
  std::shuffle(bodies.begin(), bodies.end(), rng);
  return bodies;
}

// Positions written past init: zero, tiny, huge, unnormalised and not finite,
// which fsDistance measures in its own way.
std::vector<QuorBody> wildWorld() {
  std::vector<QuorBody> bodies = randomWorld(300, 13);
  const HomVec4 written[] = {
      {0, 0, 0, 0},   {1e-16, 0, 0, 0}, {1e-120, 0, 1e-120, 0}, {1e200, 0, 0, 1e200}, {3, 0, 0, 0}, {0, -1e-14, 0, 0},
      {nan, 0, 0, 1}, {inf, 0, 0, 0},   {inf, -inf, 0, 0},      {1e154, 1e154, 0, 0}, {0, 0, 2, 0}};
  for (std::size_t k = 0; k < std::size(written); ++k) bodies[k * 25].position = written[k];
  return bodies;
}

struct World {
  const char* name;
  std::function<std::vector<QuorBody>()> make;
};

const World worlds[] = {
    {"random", [] { return randomWorld(600, 3); }},
    {"clustered", clusteredWorld},
    {"across w = 0", acrossWZeroWorld},
    {"antipodal", antipodalWorld},
    {"wild", wildWorld},
};

// Thresholds equal to distances that occur and their neighbours, where a
// margin too thin or a "<" for "<=" would show.
std::vector<double> thresholdsAtDistances(const std::vector<QuorBody>& bodies) {
  std::vector<double> distances;
  for (const Contact& c : allPairContacts(bodies, 0.3)) distances.push_back(c.result.fs_distance);
  std::sort(distances.begin(), distances.end());
  distances.erase(std::unique(distances.begin(), distances.end()), distances.end());
  std::vector<double> thresholds;
  if (distances.empty()) return thresholds;
  for (const std::size_t k : {std::size_t{0}, std::size_t{1}, distances.size() / 2, distances.size() - 1}) {
    const double d = distances[std::min(k, distances.size() - 1)];
    thresholds.insert(thresholds.end(), {std::nextafter(d, 0.0), d, std::nextafter(d, 1.0)});
  }
  return thresholds;
}

TEST(FindContacts, EqualsAllPairsOnEveryWorldThresholdAndThreadCount) {
  const double fixed[] = {0.0,
                          -1.0,
                          std::numeric_limits<double>::denorm_min(),
                          1.49e-8,
                          1e-4,
                          0.001,
                          0.01,
                          0.05,
                          0.2,
                          0.26,
                          0.3,
                          1.0,
                          1.5707963267948966,
                          std::nextafter(1.5707963267948966, 2.0),
                          2.0,
                          inf,
                          nan};
  for (const World& world : worlds) {
    const std::vector<QuorBody> bodies = world.make();
    std::vector<double> thresholds(std::begin(fixed), std::end(fixed));
    const std::vector<double> occurring = thresholdsAtDistances(bodies);
    thresholds.insert(thresholds.end(), occurring.begin(), occurring.end());
    for (const double threshold : thresholds) {
      const std::vector<Contact> expected = allPairContacts(bodies, threshold);
      for (const int threads : {1, 2, 3}) {
        SCOPED_TRACE(::testing::Message() << world.name << ", threshold " << std::hexfloat << threshold << " ("
                                          << std::defaultfloat << threshold << "), " << threads << " threads");
        EXPECT_SAME_CONTACTS(expected, findContacts(bodies, threshold, threads));
      }
    }
  }
}

TEST(FindContacts, LargeRandomWorldAtSmallThresholds) {
  const std::vector<QuorBody> bodies = randomWorld(6000, 5);
  for (const double threshold : {0.01, 0.04}) {
    const std::vector<Contact> expected = allPairContacts(bodies, threshold);
    EXPECT_FALSE(expected.empty());
    for (const int threads : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << "threshold " << threshold << ", " << threads << " threads");
      EXPECT_SAME_CONTACTS(expected, findContacts(bodies, threshold, threads));
    }
  }
}

TEST(FindContacts, EmptyAndSingleBody) {
  EXPECT_TRUE(findContacts({}, 0.1).empty());
  const QuorBody one[] = {at({1, 0, 0, 0})};
  EXPECT_TRUE(findContacts(one, nan).empty());
}

TEST(FindContactsDeathTest, ThreadCountBelowOne) {
  const QuorBody two[] = {at({1, 0, 0, 0}), at({1, 0, 0, 0})};
  EXPECT_DEATH(findContacts(two, 0.1, 0), "thread count 0: at least one thread is needed");
  EXPECT_DEATH(findContacts(two, 0.1, -2), "thread count -2: at least one thread is needed");
}

}  // namespace
}  // namespace quor
