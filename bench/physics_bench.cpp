// Bodies: gravity, contact tests that miss and that touch, one integration
// step, and a step of many bodies under gravity and damping, each beside
// straight-line code in quor's own order.
#include <algorithm>
#include <cmath>

#include "harness.hpp"
#include "quor/collision.hpp"
#include "quor/forces.hpp"
#include "quor/integrate.hpp"
#include "quor/math.hpp"

namespace {

using quor::HomVec4;
using quor::QuorBody;

// Constants shared by the quor calls and the straight-line code, so both compute from identical
// inputs.
constexpr double attractor_mass = 0.01;
constexpr double G = 1.0;
constexpr double gamma_damping = 0.001;
constexpr double dt = 0.01;
constexpr double contact_threshold = 0.05;

struct BodyAndPoint {
  QuorBody body;
  HomVec4 point;
};
struct BodyPair {
  QuorBody a;
  QuorBody b;
};
BodyAndPoint makeBodyAndPoint(bench::Random& r) { return {r.body(), r.unit()}; }
BodyPair makeFarPair(bench::Random& r) {
  QuorBody a = r.body();
  // The offset (a.w, −a.z, a.y, −a.x) added below is orthogonal to a, since a.x·a.w − a.y·a.z +
  // a.z·a.y − a.w·a.x = 0, and has a's length, 1.
  QuorBody b = r.body();
  // Moved off a, so that the pair is apart.
  b.position = HomVec4{b.position.x + a.position.w, b.position.y - a.position.z, b.position.z + a.position.y,
                       b.position.w - a.position.x}
                   .normalize();
  return {a, b};
}
BodyPair makeContactPair(bench::Random& r) {
  const QuorBody a = r.body();
  QuorBody b = r.body();
  // Each component moves at most 0.01, so the offset is at most 0.02 long and the distance at most
  // about asin(0.02) ≈ 0.02, under contact_threshold's 0.05.
  b.position = r.near(a.position, 0.01);
  return {a, b};
}
QuorBody makeBody(bench::Random& r) { return r.body(); }

// ---- straight-line code, quor's order ----
double plainDot(const HomVec4& a, const HomVec4& b) { return ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w; }
double plainNorm(const HomVec4& a) { return std::sqrt(plainDot(a, a)); }
double plainDistance(const HomVec4& p, const HomVec4& q) {
  const double n1 = plainNorm(p);
  const double n2 = plainNorm(q);
  if (n1 < 1e-15 || n2 < 1e-15) return 0.0;
  const double c = std::fabs(plainDot(p, q)) / (n1 * n2);
  return quor::math::acos(std::isnan(c) ? 1.0 : std::min(c, 1.0));
}
/// logMap at a distance d already known to be at least 1e-15, given sin d.
HomVec4 plainLog(const HomVec4& p, const HomVec4& q, double d, double sin_d) {
  // The caller passes sin d so that it is computed once and reused; a near-zero sine gives the
  // zero vector rather than a division.
  if (std::fabs(sin_d) < 1e-15) return {0.0, 0.0, 0.0, 0.0};
  const double c = quor::math::cos(d);
  const double k = d / sin_d;
  return {k * (q.x - c * p.x), k * (q.y - c * p.y), k * (q.z - c * p.z), k * (q.w - c * p.w)};
}

// A force of size G·M / (sin²d + 1e-10) along the unit logarithm towards the attractor: at d =
// π/6, sin d = 0.5 and the size is 0.01 / 0.25 ≈ 0.04. The 1e-10 keeps it finite as sin d nears 0;
// within 1e-10 of the attractor the result is zero.
HomVec4 plainGravity(const HomVec4& pos, const HomVec4& attractor) {
  const double d = plainDistance(pos, attractor);
  if (d < 1e-10) return {0.0, 0.0, 0.0, 0.0};
  const double sin_d = quor::math::sin(d);
  const HomVec4 t = plainLog(pos, attractor, d, sin_d);
  const double n = plainNorm(t);
  if (n < 1e-15) return {0.0, 0.0, 0.0, 0.0};
  const double m = (G * attractor_mass) / (sin_d * sin_d + 1e-10);
  return {(m * t.x) / n, (m * t.y) / n, (m * t.z) / n, (m * t.w) / n};
}

quor::CollisionResult plainCollision(const BodyPair& in) {
  // A miss returns the distance, a zero normal and false; a contact returns the unit logarithm
  // from a towards b as normal, or zero when the points coincide or the logarithm vanishes.
  const double d = plainDistance(in.a.position, in.b.position);
  if (d >= contact_threshold) return {d, {0.0, 0.0, 0.0, 0.0}, false};
  HomVec4 normal{0.0, 0.0, 0.0, 0.0};
  if (d >= 1e-15) {
    const HomVec4 t = plainLog(in.a.position, in.b.position, d, quor::math::sin(d));
    const double n = plainNorm(t);
    if (n > 1e-15) normal = {t.x / n, t.y / n, t.z / n, t.w / n};
  }
  return {d, normal, true};
}

HomVec4 plainAdvance(const HomVec4& x, double k, const HomVec4& d) {
  return {x.x + k * d.x, x.y + k * d.y, x.z + k * d.z, x.w + k * d.w};
}
HomVec4 plainAccel(const HomVec4& p, const HomVec4& u, const HomVec4& f, double m) {
  // −(u·u)·p is the great-circle acceleration on the unit sphere; the force over mass is added to
  // it.
  const double s = -plainDot(u, u);
  return {s * p.x + f.x / m, s * p.y + f.y / m, s * p.z + f.z / m, s * p.w + f.w / m};
}
HomVec4 plainCombine(const HomVec4& x, double h, const HomVec4& a, const HomVec4& b, const HomVec4& c,
                     const HomVec4& d) {
  // x + h(a + 2b + 2c + d), with h already step / 6: the classic RK4 weights 1, 2, 2, 1.
  return {x.x + h * (((a.x + 2.0 * b.x) + 2.0 * c.x) + d.x), x.y + h * (((a.y + 2.0 * b.y) + 2.0 * c.y) + d.y),
          x.z + h * (((a.z + 2.0 * b.z) + 2.0 * c.z) + d.z), x.w + h * (((a.w + 2.0 * b.w) + 2.0 * c.w) + d.w)};
}

void plainStep(QuorBody& b, double step, const HomVec4& external) {
  // Inactive, non-dynamic or near-massless bodies are left untouched, their accumulated force
  // included.
  if (!b.active || b.body_type != QuorBody::BodyType::dynamic || b.mass < 1e-10) return;
  const HomVec4 q = b.position;
  const HomVec4 v = b.velocity;
  const double m = b.mass;
  const HomVec4 f{external.x + b.force_accum.x, external.y + b.force_accum.y, external.z + b.force_accum.z,
                  external.w + b.force_accum.w};
  const double half = 0.5 * step;
  const HomVec4 a1 = plainAccel(q, v, f, m);
  const HomVec4 v2 = plainAdvance(v, half, a1);
  // Each stage's position advances q by the previous stage's velocity: q + h/2·v, q + h/2·v2, then
  // q + h·v3, with the force held fixed across all four.
  const HomVec4 a2 = plainAccel(plainAdvance(q, half, v), v2, f, m);
  const HomVec4 v3 = plainAdvance(v, half, a2);
  const HomVec4 a3 = plainAccel(plainAdvance(q, half, v2), v3, f, m);
  const HomVec4 v4 = plainAdvance(v, step, a3);
  const HomVec4 a4 = plainAccel(plainAdvance(q, step, v3), v4, f, m);
  const double h = step / 6.0;
  HomVec4 p = plainCombine(q, h, v, v2, v3, v4);
  const HomVec4 u = plainCombine(v, h, a1, a2, a3, a4);
  const double n = plainNorm(p);
  // Back onto the unit sphere; the velocity then loses its component along the new position so it
  // stays tangent, and the accumulated force is cleared for the next step.
  if (n > 1e-15) p = {p.x / n, p.y / n, p.z / n, p.w / n};
  const double r = plainDot(u, p);
  b.position = p;
  b.velocity = {u.x - r * p.x, u.y - r * p.y, u.z - r * p.z, u.w - r * p.w};
  b.force_accum = {0.0, 0.0, 0.0, 0.0};
}

const HomVec4 world_attractor{0.0, 0.0, 0.0, 1.0};

/// Gravity towards the attractor, then damping as the external force.
void plainWorldStep(QuorBody& b) {
  // Gravity first joins the accumulated force, then damping −γv goes in as the external force, in
  // the order quorWorldStep uses.
  const HomVec4 g = plainGravity(b.position, world_attractor);
  b.force_accum = {b.force_accum.x + g.x, b.force_accum.y + g.y, b.force_accum.z + g.z, b.force_accum.w + g.w};
  const double k = -gamma_damping;
  plainStep(b, dt, {k * b.velocity.x, k * b.velocity.y, k * b.velocity.z, k * b.velocity.w});
}
void quorWorldStep(QuorBody& b) {
  b.applyForce(quor::quorGravity(b, world_attractor, attractor_mass, G));
  quor::integrateStep(b, dt, quor::dampingForce(b.velocity, gamma_damping));
}

const auto quorGravity = [](const BodyAndPoint& in) { return quor::quorGravity(in.body, in.point, attractor_mass, G); };
const auto baselineGravity = [](const BodyAndPoint& in) { return plainGravity(in.body.position, in.point); };
// Compared field by field: the record has padding after its flag.
const auto quorCollision = [](const BodyPair& in) {
  const quor::CollisionResult r = quor::checkCollision(in.a, in.b, contact_threshold);
  // collided encoded as 1.0 or 0.0, so the whole result compares bytewise without padding.
  return std::array<double, 6>{r.fs_distance, r.normal.x, r.normal.y, r.normal.z, r.normal.w, r.collided ? 1.0 : 0.0};
};
const auto baselineCollision = [](const BodyPair& in) {
  const quor::CollisionResult r = plainCollision(in);
  return std::array<double, 6>{r.fs_distance, r.normal.x, r.normal.y, r.normal.z, r.normal.w, r.collided ? 1.0 : 0.0};
};
// Timed on the raw record, which is never compared, so its padding does not matter.
const auto rawQuorCollision = [](const BodyPair& in) { return quor::checkCollision(in.a, in.b, contact_threshold); };
const auto quorStep = [](const BodyAndPoint& in) {
  QuorBody b = in.body;
  // The unit point doubles as the external force here.
  quor::integrateStep(b, dt, in.point);
  return std::array<HomVec4, 3>{b.position, b.velocity, b.force_accum};
};
const auto baselineStep = [](const BodyAndPoint& in) {
  QuorBody b = in.body;
  plainStep(b, dt, in.point);
  return std::array<HomVec4, 3>{b.position, b.velocity, b.force_accum};
};
const auto quorWorld = [](const QuorBody& in) {
  QuorBody b = in;
  // Three chained steps, each from the previous output, so the check also covers the force being
  // cleared between steps.
  for (int i = 0; i < 3; ++i) quorWorldStep(b);
  return std::array<HomVec4, 3>{b.position, b.velocity, b.force_accum};
};
const auto baselineWorld = [](const QuorBody& in) {
  QuorBody b = in;
  for (int i = 0; i < 3; ++i) plainWorldStep(b);
  return std::array<HomVec4, 3>{b.position, b.velocity, b.force_accum};
};

const bool checks[] = {
    bench::addBitCheck("quorGravity = baseline", makeBodyAndPoint, quorGravity, baselineGravity),
    bench::addBitCheck("checkCollision (miss) = baseline", makeFarPair, quorCollision, baselineCollision),
    bench::addBitCheck("checkCollision (contact) = baseline", makeContactPair, quorCollision, baselineCollision),
    bench::addBitCheck("integrateStep = baseline", makeBodyAndPoint, quorStep, baselineStep),
    bench::addBitCheck("bodies step = baseline", makeBody, quorWorld, baselineWorld),
};

// bodiesStep times the world step; only the single operations are paired here.
const bool timed[] = {
    bench::compare("quorGravity", "baseline", makeBodyAndPoint, quorGravity, baselineGravity),
    bench::compare("checkCollision-miss", "baseline", makeFarPair, rawQuorCollision, INLINED(plainCollision)),
    bench::compare("checkCollision-contact", "baseline", makeContactPair, rawQuorCollision, INLINED(plainCollision)),
    bench::compare("integrateStep", "baseline", makeBodyAndPoint, quorStep, baselineStep),
};

/// One step of n bodies under gravity and damping.
template <void (*stepBody)(QuorBody&)>
void bodiesStep(benchmark::State& s) {
  // Bodies built before timing from seed 7; each iteration steps the same bodies again, so their
  // state carries over between iterations.
  bench::Random random(7);
  std::vector<QuorBody> bodies;
  for (std::int64_t i = 0; i < s.range(0); ++i) bodies.push_back(random.body());
  for (auto _ : s) {
    for (QuorBody& b : bodies) stepBody(b);
    // Forces the writes to the bodies to happen, since nothing reads them.
    benchmark::ClobberMemory();
  }
  s.SetItemsProcessed(s.iterations() * s.range(0));
}
// The step function is a template argument, so each body step is a direct call the compiler can
// inline; runs with 10, 1000 and 10000 bodies, reported per body stepped.
BENCHMARK(bodiesStep<quorWorldStep>)->Name("bodiesStep/quor")->Arg(10)->Arg(1000)->Arg(10000);
BENCHMARK(bodiesStep<plainWorldStep>)->Name("bodiesStep/baseline")->Arg(10)->Arg(1000)->Arg(10000);

}  // namespace
