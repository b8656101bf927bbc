// Every batch operation against its scalar operation, bit for bit, on random
// and degenerate inputs, with each target this CPU can run forced in turn.
#include "quor/batch.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "quor/allocator.hpp"
#include "quor/distance.hpp"
#include "quor/geodesic.hpp"
#include "quor/geodesic_rk4.hpp"
#include "same_values.hpp"

namespace quor {
namespace {

using test::inf;
using test::nan;

/// Inputs that mix ordinary vectors with every awkward kind: zero, signed
/// zeros, NaN, infinities, subnormal, huge, tiny, and pairs that coincide,
/// are antipodal or orthogonal.
class Inputs {
 public:
  // Each fixture seeds this with its target's enum value plus 17, so every target gets its own
  // input sequence and a rerun on that target gets the same one.
  explicit Inputs(std::uint64_t seed) : rng_(seed) {}

  // One draw in eight, on average, takes a special value, with a second draw choosing which; the
  // rest are uniform in [-1, 1).
  double number() {
    // 1e200 and -1e155 overflow when squared (1e400 and 1e310 both exceed about 1.8e308), and
    // 1e-300 squared underflows to zero, so dot products and norms reach both ends of the range.
    static constexpr double special[] = {0.0,    -0.0,    1.0,   -1.0,   nan,   inf,    -inf,
                                         5e-324, -1e-310, 1e-16, 1e-300, 1e200, -1e155, 0.5};
    if (rng_() % 8 == 0) return special[rng_() % std::size(special)];
    return std::uniform_real_distribution<double>(-1, 1)(rng_);
  }
  // Kind 0 takes each component from number(), so specials appear; kind 1 keeps the uniform vector
  // as drawn; kinds 2 and 3 normalize it.
  HomVec4 vec() {
    const auto kind = rng_() % 4;
    if (kind == 0) return HomVec4{number(), number(), number(), number()};
    const HomVec4 v{uniform(), uniform(), uniform(), uniform()};
    return kind == 1 ? v : v.normalize();
  }
  /// A partner for a: itself, its antipode, a multiple, an orthogonal
  /// vector, or anything.
  HomVec4 partner(HomVec4 a) {
    // Cases 0 to 3 each come up one time in six; the default takes values 4 and 5, so a third of
    // the partners are unrelated draws.
    switch (rng_() % 6) {
      case 0:
        return a;
      case 1:
        return {-a.x, -a.y, -a.z, -a.w};
      case 2:
        return {3 * a.x, 3 * a.y, 3 * a.z, 3 * a.w};
      case 3:
        return orthogonalVelocity(a);
      default:
        return vec();
    }
  }
  // The distribution is built afresh on each call, so the engine is the only state carried between
  // draws.
  double uniform() { return std::uniform_real_distribution<double>(-1, 1)(rng_); }

 private:
  std::mt19937_64 rng_;
};

// Odd, so that every target also finishes elements in narrower lanes.
constexpr std::size_t count = 4099;

// SetUp forces the parameter's target before any vector is drawn, and TearDown puts back the
// target that was active when the fixture was constructed.
class Batch : public ::testing::TestWithParam<BatchTarget> {
 protected:
  void SetUp() override {
    if (!batchTargetSupported(GetParam())) GTEST_SKIP() << batchTargetName(GetParam()) << " is not supported here";
    setBatchTarget(GetParam());
    // The seed depends on the target, so each target is compared with the scalar code on its own
    // inputs.
    Inputs in(static_cast<std::uint64_t>(GetParam()) + 17);
    for (std::size_t i = 0; i < count; ++i) {
      a.push_back(in.vec());
      b.push_back(in.partner(a.back()));
      c.push_back(in.vec());
      // Every third t is scaled by 1e3 and the rest by 3, so times reach about ±1e3 and a special
      // such as 1e200 becomes 1e203.
      t.push_back(in.number() * (i % 3 == 0 ? 1e3 : 3.0));
    }
  }
  void TearDown() override { setBatchTarget(original); }

  // Initialized when the fixture is constructed, before SetUp calls setBatchTarget, so it holds
  // the target in effect before the test.
  BatchTarget original = batchTarget();
  std::vector<HomVec4> a, b, c;
  std::vector<double> t;
};

// ASSERT stops at the first element whose bits differ, and the message names its index.
TEST_P(Batch, FsDistanceHasTheScalarBits) {
  std::vector<double> out(count);
  fsDistanceBatch(a, b, out);
  for (std::size_t i = 0; i < count; ++i)
    ASSERT_TRUE(test::sameBits(fsDistance(a[i], b[i]), out[i])) << "element " << i;
}

TEST_P(Batch, LogAndExpMapsHaveTheScalarBits) {
  std::vector<HomVec4> logs(count), exps(count);
  logMapBatch(a, b, logs);
  expMapBatch(a, c, exps);
  for (std::size_t i = 0; i < count; ++i) {
    ASSERT_TRUE(test::same(logMap(a[i], b[i]), logs[i])) << "logMap, element " << i;
    ASSERT_TRUE(test::same(expMap(a[i], c[i]), exps[i])) << "expMap, element " << i;
  }
  // The tangent a map produced goes back through the other.
  expMapBatch(a, logs, exps);
  for (std::size_t i = 0; i < count; ++i) ASSERT_TRUE(test::same(expMap(a[i], logs[i]), exps[i])) << "element " << i;
}

TEST_P(Batch, ParallelTransportAndApplyHaveTheScalarBits) {
  std::vector<HomVec4> out(count);
  parallelTransportBatch(a, b, c, t, out);
  for (std::size_t i = 0; i < count; ++i) {
    ASSERT_TRUE(test::same(parallelTransport(a[i], b[i], c[i], t[i]), out[i])) << "element " << i;
  }
  // The matrix holds a signed zero, a subnormal and 1e300, so the lanes must produce the same
  // overflows and lost bits as the scalar apply.
  const PGL4 m = PGL4::fromRowMajor(
      {{{1.5, -0.0, 2.0, 1e-310}, {0.0, -1.0, 0.25, 3.0}, {7.0, 1e300, -2.0, 0.0}, {-0.5, 0.0, 0.0, 1.0}}});
  // In place: the output may be the input itself.
  std::vector<HomVec4> moved = a;
  // Passing one vector as both input and output checks that the batch code still matches when it
  // writes over its own input.
  applyBatch(m, moved, moved);
  for (std::size_t i = 0; i < count; ++i) ASSERT_TRUE(test::same(m.apply(a[i]), moved[i])) << "element " << i;
}

TEST_P(Batch, NormalizeDetHasTheScalarBits) {
  // Columns from the awkward vectors, scaled by 2^-48 .. 2^48 so that the
  // determinants, and the powers taken of them, range over 2^±192 and
  // beyond; every 50th matrix singular (two equal columns).
  std::vector<PGL4> in;
  for (std::size_t i = 0; i < count; ++i) {
    // For example i = 10 gives 1.003 × 2^(10 − 48) = 1.003 × 2^-38; i % 97 runs from 0 to 96, so
    // the exponent runs from −48 to 48.
    const double f = std::ldexp(1.0 + 1e-3 * static_cast<double>(i % 7), static_cast<int>(i % 97) - 48);
    // For i = 0, 50, 100 and so on, the last column repeats a[i], which is also the first column.
    const HomVec4 last = i % 50 == 0 ? a[i] : HomVec4{t[i], 1.0, -0.5, 2.0};
    in.push_back(
        PGL4::init({f * a[i].x, f * a[i].y, f * a[i].z, f * a[i].w, f * b[i].x, f * b[i].y, f * b[i].z, f * b[i].w,
                    f * c[i].x, f * c[i].y, f * c[i].z, f * c[i].w, f * last.x, f * last.y, f * last.z, f * last.w}));
  }
  std::vector<PGL4> out = in;
  // The output aliases the input, so each matrix is normalized in place.
  normalizeDetBatch(out, out);  // in place
  for (std::size_t i = 0; i < count; ++i) {
    // The scalar normalizeDet of the untouched copy is the reference; all 16 entries must match
    // bit for bit.
    const PGL4 expected = in[i].normalizeDet();
    for (std::size_t k = 0; k < 16; ++k) {
      ASSERT_TRUE(test::sameBits(expected.data[k], out[i].data[k])) << "matrix " << i << ", element " << k;
    }
  }
}

/// The last state of rk4Integrate(freeGeodesicRhs, ...).
GeodesicState integrated(const GeodesicState& y, double t0, double t1, std::uint32_t n_steps) {
  // The trajectory comes from heapAllocator and is given back to it, so the last state is copied
  // out before the free.
  auto trajectory = rk4Integrate(freeGeodesicRhs, t0, t1, y, n_steps, heapAllocator());
  const GeodesicState last = trajectory.value().back();
  heapAllocator().free(trajectory.value());
  return last;
}

std::vector<GeodesicState> states(Inputs& in, std::size_t n) {
  std::vector<GeodesicState> s;
  for (std::size_t i = 0; i < n; ++i) {
    const HomVec4 q = in.vec();
    // Odd indices pair the position with a partner of it (equal, antipodal, scaled, orthogonal or
    // random); even ones pair it with an unrelated draw.
    s.push_back(GeodesicState::fromHomVec4(q, i % 2 ? in.partner(q) : in.vec()));
  }
  return s;
}

::testing::AssertionResult sameStates(const std::vector<GeodesicState>& expected,
                                      const std::vector<GeodesicState>& actual) {
  // Walks only expected's length and returns at the first state that differs, reporting whether it
  // is the position or the velocity.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (auto r = test::same(expected[i].pos(), actual[i].pos()); !r) return r << " (q of state " << i << ")";
    if (auto r = test::same(expected[i].vel(), actual[i].vel()); !r) return r << " (v of state " << i << ")";
  }
  return ::testing::AssertionSuccess();
}

TEST_P(Batch, Rk4IntegrateHasTheScalarBitsOnEveryThreadCount) {
  Inputs in(5);
  // 17 and 45 states: groups of eight that do not divide them evenly; 141:
  // chunks of 64 taken by the threads, the last one short.
  for (const std::size_t n : {17u, 45u, 141u}) {
    const std::vector<GeodesicState> start = states(in, n);
    for (const std::uint32_t n_steps : {0u, 1u, 7u, 200u}) {
      std::vector<GeodesicState> expected;
      // With zero steps the expected result is the starting state itself, so the batch must leave
      // every state untouched.
      for (const GeodesicState& y : start) expected.push_back(n_steps == 0 ? y : integrated(y, 0.25, 2.0, n_steps));
      for (const int threads : {1, 2, 3}) {
        std::vector<GeodesicState> s = start;
        rk4IntegrateBatch(s, 0.25, 2.0, n_steps, threads);
        EXPECT_TRUE(sameStates(expected, s)) << n << " states, " << n_steps << " steps, " << threads << " threads";
      }
    }
  }
}

// Every target is instantiated on every machine; SetUp skips the ones this CPU cannot run, and
// tests are named after the target.
INSTANTIATE_TEST_SUITE_P(EachTarget, Batch,
                         ::testing::Values(BatchTarget::scalar, BatchTarget::sse2, BatchTarget::avx2,
                                           BatchTarget::neon),
                         [](const auto& info) { return std::string(batchTargetName(info.param)); });

// A right-hand side that depends on t: a wrong time would change the states.
GeodesicState timedRhs(double t, GeodesicState s) { return scaleState(freeGeodesicRhs(t, s), 1.0 + t); }

// The rhs here depends on t and the interval starts at −0.5, so the batch must pass each step the
// same times as rk4Integrate, negative ones included.
TEST(BatchCallable, AnyRightHandSideGivesRk4IntegrateBits) {
  Inputs in(9);
  const std::vector<GeodesicState> start = states(in, 11);
  std::vector<GeodesicState> expected;
  for (const GeodesicState& y : start) {
    auto trajectory = rk4Integrate(timedRhs, -0.5, 1.0, y, 50, heapAllocator());
    expected.push_back(trajectory.value().back());
    heapAllocator().free(trajectory.value());
  }
  for (const int threads : {1, 2, 4}) {
    std::vector<GeodesicState> s = start;
    rk4IntegrateBatch([](double t, GeodesicState y) { return timedRhs(t, y); }, std::span(s), -0.5, 1.0, 50, threads);
    EXPECT_TRUE(sameStates(expected, s)) << threads << " threads";
  }
}

TEST(BatchTargets, TheWidestSupportedIsChosenAndNamesAreKnown) {
  EXPECT_TRUE(batchTargetSupported(BatchTarget::scalar));
  EXPECT_TRUE(batchTargetSupported(batchTarget()));
#if defined(__x86_64__)
  EXPECT_FALSE(batchTargetSupported(BatchTarget::neon));
  // On x86-64 the default target is avx2 when the CPU reports it, and sse2 otherwise.
  EXPECT_EQ(__builtin_cpu_supports("avx2") ? BatchTarget::avx2 : BatchTarget::sse2, batchTarget());
#endif
  EXPECT_STREQ("avx2", batchTargetName(BatchTarget::avx2));
}

TEST(BatchDeathTest, MismatchedLengthsThreadsAndTargetsPanic) {
  std::vector<HomVec4> three(3), four(4);
  std::vector<double> out(3);
  std::vector<GeodesicState> s(2);
  EXPECT_DEATH(fsDistanceBatch(three, four, out), "batch spans of different lengths: 3 and 4");
  EXPECT_DEATH(logMapBatch(three, three, four), "batch spans of different lengths: 3 and 4");
  EXPECT_DEATH(applyBatch(PGL4::identity(), four, three), "batch spans of different lengths: 4 and 3");
  // A thread count below one aborts with a message that names the count given.
  EXPECT_DEATH(rk4IntegrateBatch(s, 0.0, 1.0, 10, 0), "thread count 0: at least one thread is needed");
  EXPECT_DEATH(rk4IntegrateBatch(freeGeodesicRhs, std::span(s), 0.0, 1.0, 10, -1),
               "thread count -1: at least one thread is needed");
#if defined(__x86_64__)
  EXPECT_DEATH(setBatchTarget(BatchTarget::neon), "batch target neon is not supported here");
#endif
}

}  // namespace
}  // namespace quor
