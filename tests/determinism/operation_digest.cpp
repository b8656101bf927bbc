// Prints one line per library operation: its name and a hash of the bits of
// its results on fixed pseudo-random inputs (the same on every machine: the
// inputs are built from the generator's integers, not from a distribution).
// Two builds or two machines agree on an operation exactly when its lines
// agree. Each input is drawn in a statement of its own: the order in which a
// call's arguments are evaluated differs between compilers and targets.
//   quor_operation_digest [inputs per operation, default 20000]
#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

#include <vector>

#include "quor/batch.hpp"
#include "quor/body.hpp"
#include "quor/collision.hpp"
#include "quor/curvature.hpp"
#include "quor/distance.hpp"
#include "quor/forces.hpp"
#include "quor/geodesic.hpp"
#include "quor/geodesic_rk4.hpp"
#include "quor/geodesic_state.hpp"
#include "quor/integrate.hpp"
#include "quor/math.hpp"
#include "quor/pgl4.hpp"
#include "quor/projector.hpp"
#include "quor/world.hpp"

namespace {

using namespace quor;

// FNV-1a over the 64-bit patterns. Every NaN counts as one: the sign and
// payload of a NaN made by an operation differ between x86-64 and aarch64
// and carry no value.
struct Digest {
  // Starts at the 64-bit FNV-1a offset basis.
  std::uint64_t h = 0xcbf29ce484222325u;
  void add(double x) {
    // x != x holds only for NaN, which is swapped for one fixed pattern; -0.0 and 0.0 keep their
    // different bits and hash differently.
    std::uint64_t u = x != x ? 0x7ff8000000000000u : std::bit_cast<std::uint64_t>(x);
    // Hashes the eight bytes lowest first: xor the byte in, then multiply by the FNV prime,
    // wrapping mod 2^64.
    for (int i = 0; i < 8; ++i, u >>= 8) h = (h ^ (u & 0xff)) * 0x100000001b3u;
  }
  void add(HomVec4 v) {
    add(v.x);
    add(v.y);
    add(v.z);
    add(v.w);
  }
  // Entries are hashed in the order of m.data.
  void add(const PGL4& m) {
    for (double x : m.data) add(x);
  }
};

struct Inputs {
  // A fixed seed; main makes a fresh Inputs for each operation, so each line starts from the same
  // sequence whatever the table order.
  std::mt19937_64 rng{20261212};
  // Keeps the top 53 bits and scales them by 2^-53, giving an exact double in [0, 1); for example
  // rng() >> 11 = 2^52 gives 0.5.
  double unit() { return static_cast<double>(rng() >> 11) * 0x1p-53; }
  // Scales and shifts the unit value, so in(-1, 1) at unit 0.5 gives 0.
  double in(double lo, double hi) { return lo + (hi - lo) * unit(); }
  HomVec4 vec() {
    HomVec4 v;
    v.x = in(-1, 1);
    v.y = in(-1, 1);
    v.z = in(-1, 1);
    v.w = in(-1, 1);
    return v;
  }
  HomVec4 point() { return vec().normalize(); }
  // A velocity tangent at p: v minus its component along p.
  HomVec4 tangent(HomVec4 p) {
    const HomVec4 v = vec();
    const double k = v.dot(p);
    // Subtracts k·p; because point() makes p unit length, the result is orthogonal to p up to
    // rounding. For p = (0, 0, 0, 1) and v = (a, b, c, d), k = d and the result is (a, b, c, 0).
    return HomVec4::init(v.x - k * p.x, v.y - k * p.y, v.z - k * p.z, v.w - k * p.w);
  }
  PGL4 matrix() {
    // Value-initialized, then every entry is overwritten with a draw.
    PGL4 m{};
    for (double& x : m.data) x = in(-2, 2);
    return m;
  }
};

using Operation = void (*)(Inputs&, Digest&);

struct Entry {
  const char* name;
  Operation run;
};

// Each captureless lambda converts to an Operation pointer; every call hashes the results for one
// input.
const Entry operations[] = {
    {"math::cos", [](Inputs& in, Digest& d) { d.add(math::cos(in.in(-10, 10))); }},
    {"math::sin", [](Inputs& in, Digest& d) { d.add(math::sin(in.in(-10, 10))); }},
    {"math::acos", [](Inputs& in, Digest& d) { d.add(math::acos(in.in(-1, 1))); }},
    {"math::pow",
     [](Inputs& in, Digest& d) {
       // The base in [0, 100) is drawn before the exponent in [-4, 4).
       const double x = in.in(0, 100);
       d.add(math::pow(x, in.in(-4, 4)));
     }},
    {"fsDistance",
     [](Inputs& in, Digest& d) {
       const HomVec4 a = in.vec();
       d.add(fsDistance(a, in.vec()));
     }},
    {"wFromDistance", [](Inputs& in, Digest& d) { d.add(wFromDistance(in.in(-1e7, 1e7), R_VESPRA_KM * 1000.0)); }},
    {"sFromW", [](Inputs& in, Digest& d) { d.add(sFromW(in.in(-1.1, 1.1), R_VESPRA_KM * 1000.0)); }},
    {"normalize", [](Inputs& in, Digest& d) { d.add(in.vec().normalize()); }},
    {"PGL4::normalizeDet", [](Inputs& in, Digest& d) { d.add(in.matrix().normalizeDet()); }},
    {"PGL4::mul",
     [](Inputs& in, Digest& d) {
       const PGL4 a = in.matrix();
       d.add(PGL4::mul(a, in.matrix()));
     }},
    {"PGL4::inverse", [](Inputs& in, Digest& d) { d.add(pglRotateZ(in.in(-4, 4)).inverse(1e-12, 50)); }},
    {"pglRotateZ", [](Inputs& in, Digest& d) { d.add(pglRotateZ(in.in(-100, 100))); }},
    {"geodesicExact",
     [](Inputs& in, Digest& d) {
       const HomVec4 p = in.point();
       // geodesicExact is given a unit tangent, while geodesicScaled below is given the
       // unnormalized one.
       const HomVec4 v = in.tangent(p).normalize();
       d.add(geodesicExact(p, v, in.in(-4, 4)));
     }},
    {"geodesicScaled",
     [](Inputs& in, Digest& d) {
       const HomVec4 p = in.point();
       const HomVec4 v = in.tangent(p);
       d.add(geodesicScaled(p, v, in.in(-4, 4)));
     }},
    {"expMap",
     [](Inputs& in, Digest& d) {
       const HomVec4 p = in.point();
       d.add(expMap(p, in.tangent(p)));
     }},
    {"logMap",
     [](Inputs& in, Digest& d) {
       const HomVec4 p = in.point();
       d.add(logMap(p, in.point()));
     }},
    {"parallelTransport",
     [](Inputs& in, Digest& d) {
       const HomVec4 p = in.point();
       const HomVec4 v = in.tangent(p).normalize();
       const HomVec4 w = in.tangent(p);
       d.add(parallelTransport(p, v, w, in.in(-4, 4)));
     }},
    {"orthogonalVelocity", [](Inputs& in, Digest& d) { d.add(orthogonalVelocity(in.point())); }},
    {"rk4Step",
     [](Inputs& in, Digest& d) {
       const HomVec4 p = in.point();
       const GeodesicState s = rk4Step(freeGeodesicRhs, 0.0, GeodesicState::fromHomVec4(p, in.tangent(p)), 0.01);
       d.add(s.pos());
       d.add(s.vel());
     }},
    {"quorGravity",
     [](Inputs& in, Digest& d) {
       // Both the body and the attractor are drawn as unit points; the body is at rest.
       const QuorBody body = QuorBody::init(in.point(), HomVec4::zero(), 1.0);
       const HomVec4 attractor = in.point();
       d.add(quorGravity(body, attractor, in.in(0, 10), 1.0));
     }},
    {"integrateStep under gravity",
     [](Inputs& in, Digest& d) {
       const HomVec4 p = in.point();
       QuorBody body = QuorBody::init(p, in.tangent(p), 1.0);
       const HomVec4 sun = in.point();
       // The force is recomputed from the body's current state before each of the ten steps,
       // against a fixed attractor of mass 5.
       for (int i = 0; i < 10; ++i) integrateStep(body, 0.01, quorGravity(body, sun, 5.0, 1.0));
       d.add(body.position);
       d.add(body.velocity);
     }},
    {"checkCollision",
     [](Inputs& in, Digest& d) {
       const QuorBody a = QuorBody::init(in.point(), HomVec4::zero(), 1.0);
       const QuorBody b = QuorBody::init(in.point(), HomVec4::zero(), 1.0);
       const CollisionResult r = checkCollision(a, b, in.in(0, 1.6));
       d.add(r.fs_distance);
       d.add(r.normal);
       // The collision flag is hashed as 1.0 or 0.0, so a changed verdict changes the line.
       d.add(r.collided ? 1.0 : 0.0);
     }},
    {"geodesicAcceleration",
     [](Inputs& in, Digest& d) {
       // Hashed on unnormalized vectors, unlike the map operations above.
       const HomVec4 p = in.vec();
       d.add(geodesicAcceleration(p, in.vec()));
     }},
    {"scalarCurvature", [](Inputs& in, Digest& d) { d.add(scalarCurvature(in.vec())); }},
    {"computeProjector", [](Inputs& in, Digest& d) { d.add(computeProjector(in.matrix(), 1e-9)); }},
};

// The batch operations draw their inputs as the scalar entries of the same
// name do, so each line's hash equals that entry's; every batch target this
// CPU runs must give it.
using BatchOperation = void (*)(Inputs&, Digest&, std::size_t);

struct BatchEntry {
  const char* name;
  BatchOperation run;
};

const BatchEntry batch_operations[] = {
    {"fsDistanceBatch",
     [](Inputs& in, Digest& d, std::size_t n) {
       std::vector<HomVec4> a(n), b(n);
       std::vector<double> out(n);
       // The comma sequences a[i] before b[i], the same order the scalar fsDistance entry draws
       // its two vectors.
       for (std::size_t i = 0; i < n; ++i) a[i] = in.vec(), b[i] = in.vec();
       fsDistanceBatch(a, b, out);
       for (double x : out) d.add(x);
     }},
    {"expMapBatch",
     [](Inputs& in, Digest& d, std::size_t n) {
       std::vector<HomVec4> p(n), v(n), out(n);
       // Draws the point and then its tangent, in the order the scalar expMap entry uses.
       for (std::size_t i = 0; i < n; ++i) p[i] = in.point(), v[i] = in.tangent(p[i]);
       expMapBatch(p, v, out);
       for (HomVec4 x : out) d.add(x);
     }},
    {"logMapBatch",
     [](Inputs& in, Digest& d, std::size_t n) {
       std::vector<HomVec4> p(n), q(n), out(n);
       for (std::size_t i = 0; i < n; ++i) p[i] = in.point(), q[i] = in.point();
       logMapBatch(p, q, out);
       for (HomVec4 x : out) d.add(x);
     }},
    {"parallelTransportBatch",
     [](Inputs& in, Digest& d, std::size_t n) {
       std::vector<HomVec4> p(n), v(n), w(n), out(n);
       std::vector<double> t(n);
       for (std::size_t i = 0; i < n; ++i) {
         p[i] = in.point();
         v[i] = in.tangent(p[i]).normalize();
         w[i] = in.tangent(p[i]);
         t[i] = in.in(-4, 4);
       }
       parallelTransportBatch(p, v, w, t, out);
       for (HomVec4 x : out) d.add(x);
     }},
    {"rk4IntegrateBatch",
     [](Inputs& in, Digest& d, std::size_t n) {
       std::vector<GeodesicState> s(n);
       for (std::size_t i = 0; i < n; ++i) {
         const HomVec4 p = in.point();
         s[i] = GeodesicState::fromHomVec4(p, in.tangent(p));
       }
       // 50 steps over [0, 1] on two threads, so the hash also covers the split of states between
       // threads.
       rk4IntegrateBatch(s, 0.0, 1.0, 50, 2);
       for (const GeodesicState& x : s) d.add(x.pos()), d.add(x.vel());
     }},
    {"QuorWorld::step",
     [](Inputs& in, Digest& d, std::size_t n) {
       // Three attractors; the portable build sums gravity in the lanes.
       QuorWorld world({.G = 0.01, .damping = 0.1, .contact_threshold = 0.0});
       // n / 10 + 3 bodies, the first three added as attractors; for the default 20000 that is
       // 2003 bodies.
       for (std::size_t i = 0; i < n / 10 + 3; ++i) {
         const HomVec4 p = in.point();
         const HomVec4 v = in.tangent(p);
         world.add(QuorBody::init(p, v, in.in(0.5, 2)), i < 3);
       }
       for (int step = 0; step < 10; ++step) world.step(0.01);
       for (const QuorBody& b : world.bodies()) d.add(b.position), d.add(b.velocity);
     }},
    {"applyBatch",
     [](Inputs& in, Digest& d, std::size_t n) {
       const PGL4 m = in.matrix();
       std::vector<HomVec4> v(n);
       for (HomVec4& x : v) x = in.vec();
       // In place: the input vector is also the output.
       applyBatch(m, v, v);
       for (HomVec4 x : v) d.add(x);
     }},
    {"normalizeDetBatch",
     [](Inputs& in, Digest& d, std::size_t n) {
       std::vector<PGL4> m(n);
       for (PGL4& x : m) x = in.matrix();
       normalizeDetBatch(m, m);
       for (const PGL4& x : m) d.add(x);
     }},
};

}  // namespace

int main(int argc, char** argv) {
  // A missing argument gives 20000; for 0 the scalar loops run no inputs, so those lines print the
  // offset basis.
  const long count = argc > 1 ? std::atol(argv[1]) : 20000;
  for (const Entry& op : operations) {
    // New inputs and a new digest per operation, so no line depends on the operations before it.
    Inputs inputs;
    Digest digest;
    for (long i = 0; i < count; ++i) op.run(inputs, digest);
    std::printf("%-28s %016" PRIx64 "\n", op.name, digest.h);
  }
  int status = 0;
  for (const BatchEntry& op : batch_operations) {
    std::uint64_t first = 0;
    // Scalar comes first in this list, so its hash is in first before any other target is compared
    // with it.
    for (const BatchTarget target : {BatchTarget::scalar, BatchTarget::sse2, BatchTarget::avx2, BatchTarget::neon}) {
      if (!batchTargetSupported(target)) continue;
      setBatchTarget(target);
      // Fresh inputs for each target, so every target sees the same values.
      Inputs inputs;
      Digest digest;
      op.run(inputs, digest, static_cast<std::size_t>(count));
      if (target == BatchTarget::scalar) {
        first = digest.h;
      } else if (digest.h != first) {
        std::printf("%s: target %s gives other bits than scalar\n", op.name, batchTargetName(target));
        // A mismatch still lets every operation and target run; it only makes the exit status 1.
        status = 1;
      }
    }
    // Prints the scalar target's hash, the value all the other targets were checked against.
    std::printf("%-28s %016" PRIx64 "\n", op.name, first);
  }
  return status;
}
