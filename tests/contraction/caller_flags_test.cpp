// Built with -O3 -march=native -ffp-contract=fast: every product of quor's
// inline code is a candidate for fusion here, and none may be fused.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "quor/batch.hpp"
#include "quor/distance.hpp"
#include "quor/forces.hpp"
#include "quor/geodesic.hpp"
#include "quor/geodesic_rk4.hpp"
#include "quor/lanes.hpp"
#include "reference.hpp"

namespace quor {
namespace {

// The number of inputs each expectSameBytes call draws.
constexpr int draws = 20000;

// A fixed seed, so every run and every build draws the same values, each uniform in [-2, 2).
class Draw {
 public:
  double number() { return std::uniform_real_distribution<double>(-2.0, 2.0)(engine_); }
  HomVec4 vec() { return {number(), number(), number(), number()}; }
  PGL4 matrix() {
    PGL4 m;
    for (double& d : m.data) d = number();
    return m;
  }
  // The position is normalized but the velocity is drawn freely, not made tangent to it.
  GeodesicState state() { return GeodesicState::fromHomVec4(vec().normalize(), vec()); }

 private:
  std::mt19937_64 engine_{2024};
};

/// Compares the bytes of here(input) and there(input) for `draws` inputs;
/// reports the first input whose results differ.
template <class Make, class Here, class There>
void expectSameBytes(Make make, Here here, There there) {
  // A fresh Draw for each call, so every comparison starts from the first value of the same
  // sequence.
  Draw draw;
  for (int i = 0; i < draws; ++i) {
    const auto input = make(draw);
    const auto a = here(input);
    const auto b = there(input);
    static_assert(sizeof a == sizeof b);
    // memcmp compares object bytes, so 0.0 against -0.0 or two NaNs with different bits count as
    // differences, where == would decide otherwise.
    ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "draw " << i;
  }
}

struct Two {
  HomVec4 a;
  HomVec4 b;
};
const auto two = [](Draw& d) { return Two{d.vec(), d.vec()}; };
const auto one = [](Draw& d) { return d.vec(); };

TEST(CallerFlags, VectorOperationsKeepTheirBits) {
  expectSameBytes(
      two, [](Two t) { return t.a.dot(t.b); }, [](Two t) { return reference::dot(t.a, t.b); });
  expectSameBytes(
      one, [](HomVec4 v) { return v.norm(); }, reference::norm);
  expectSameBytes(
      one, [](HomVec4 v) { return v.normalize(); }, reference::normalize);
  expectSameBytes(
      two, [](Two t) { return fsDistance(t.a, t.b); }, [](Two t) { return reference::fsDistance(t.a, t.b); });
  expectSameBytes(
      two, [](Two t) { return logMap(t.a.normalize(), t.b); },
      [](Two t) { return reference::logMap(t.a.normalize(), t.b); });
  expectSameBytes(
      two, [](Two t) { return dampingForce(t.a, t.b.x); }, [](Two t) { return reference::dampingForce(t.a, t.b.x); });
  // Narrows each component to float to build the single-precision lanes that simdDot4 takes.
  const auto lanes = [](HomVec4 v) { return f32x4(float(v.x), float(v.y), float(v.z), float(v.w)); };
  expectSameBytes(
      two, [&](Two t) { return simdDot4(lanes(t.a), lanes(t.b)); },
      [&](Two t) { return reference::simdDot4(lanes(t.a), lanes(t.b)); });
}

TEST(CallerFlags, MatrixOperationsKeepTheirBits) {
  struct MatrixVector {
    PGL4 m;
    HomVec4 v;
  };
  struct MatrixPair {
    PGL4 a;
    PGL4 b;
  };
  expectSameBytes(
      [](Draw& d) {
        return MatrixVector{d.matrix(), d.vec()};
      },
      [](const MatrixVector& x) { return x.m.apply(x.v); },
      [](const MatrixVector& x) { return reference::apply(x.m, x.v); });
  expectSameBytes(
      [](Draw& d) {
        return MatrixPair{d.matrix(), d.matrix()};
      },
      [](const MatrixPair& x) { return PGL4::mul(x.a, x.b); },
      [](const MatrixPair& x) { return reference::mul(x.a, x.b); });
  expectSameBytes([](Draw& d) { return d.matrix(); }, [](const PGL4& m) { return m.det(); }, reference::det);
}

TEST(CallerFlags, IntegrationKeepsItsBits) {
  const auto state = [](Draw& d) { return d.state(); };
  expectSameBytes(
      state, [](const GeodesicState& s) { return scaleState(s, 0.3); },
      [](const GeodesicState& s) { return reference::scaleState(s, 0.3); });
  // Through the function pointer and through a lambda the compiler inlines.
  expectSameBytes(
      state, [](const GeodesicState& y) { return rk4Step(freeGeodesicRhs, 0.0, y, 0.01); },
      [](const GeodesicState& y) { return reference::rk4Step(y, 0.01); });
  // A captureless lambda whose body is visible here, so the compiler may inline the rhs into
  // rk4Step and fuse its products.
  const auto lambda = [](double t, GeodesicState s) { return freeGeodesicRhs(t, s); };
  expectSameBytes(
      state, [&](const GeodesicState& y) { return rk4Step(lambda, 0.0, y, 0.01); },
      [](const GeodesicState& y) { return reference::rk4Step(y, 0.01); });

  // The velocity is tangent and of unit length: its dot with {1, 0, 0, 0} is 0, and 0.36 + 0.64 =
  // 1.
  const GeodesicState y0 = GeodesicState::fromHomVec4({1, 0, 0, 0}, {0, 0.6, 0.8, 0});
  // 1000 steps over [0, 2], each 0.002 long, so any fused product would compound across the run.
  auto trajectory = rk4Integrate(lambda, 0.0, 2.0, y0, 1000, heapAllocator());
  const GeodesicState end = trajectory.value().back();
  heapAllocator().free(trajectory.value());
  const GeodesicState expected = reference::rk4IntegrateEnd(y0, 2.0, 1000);
  EXPECT_EQ(std::memcmp(&end, &expected, sizeof end), 0);

  // The batch integration with a callable, inline here as well.
  GeodesicState states[5] = {y0, y0, y0, y0, y0};
  // Five equal starts; each must end on the reference's exact bytes.
  rk4IntegrateBatch(lambda, std::span(states), 0.0, 2.0, 1000);
  for (const GeodesicState& s : states) EXPECT_EQ(std::memcmp(&s, &expected, sizeof s), 0);
}

}  // namespace
}  // namespace quor
