// Points and tangent vectors of S³ as (..., 4) arrays: distance, exponential
// and logarithm maps, great circles, parallel transport, RK4 integration.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "arrays.hpp"
#include "backend.hpp"
#include "bindings.hpp"

namespace quor::python {

// Registers six functions. All but rk4_integrate accept out=, and each of those returns out itself
// when it is given.
void bindGeometry(py::module_& m) {
  m.def(
      "fs_distance",
      [](py::handle a, py::handle b, py::handle into) {
        Broadcast args{{a, "a", Shape::vector4}, {b, "b", Shape::vector4}};
        // output is called before the spans are taken inside the lambda. An argument that out
        // overlaps has therefore already been replaced by its copy, and every distance is computed
        // from the values as passed.
        py::array_t<double> out = args.output({}, into);
        // One double per broadcast element, since this result has no trailing axis.
        const std::span<double> result(out.mutable_data(), args.size());
        maybeWithoutGil(args.size(), [&] { fsDistance(args.vectors(0), args.vectors(1), result); });
        // Only a new result is unwrapped. Without out, two single points give a numpy scalar; with
        // out, the caller's own array comes back, even when it has no axes.
        return into.is_none() ? ufuncResult(std::move(out)) : py::object(std::move(out));
      },
      py::arg("a"), py::arg("b"), py::kw_only(), py::arg("out") = py::none(),
      R"(Fubini–Study distance between the points of a and b, in [0, π/2].

Blind to scale and sign: a point and its antipode are at distance 0. A vector
of norm below 1e-15, or with a NaN, is at distance 0 from everything.

a, b: arrays of shape (..., 4), broadcast against each other.
Returns an array of the broadcast shape without the last axis (a numpy scalar
for two single points), or out, filled, when given.)");

  m.def(
      "log_map",
      [](py::handle p, py::handle q, py::handle into) {
        Broadcast args{{p, "p", Shape::vector4}, {q, "q", Shape::vector4}};
        // The result keeps its trailing axis of 4, so it is never 0-d and needs no ufuncResult.
        py::array_t<double> out = args.output({4}, into);
        maybeWithoutGil(args.size(), [&] { logMap(args.vectors(0), args.vectors(1), asVectors(out)); });
        return out;
      },
      py::arg("p"), py::arg("q"), py::kw_only(), py::arg("out") = py::none(),
      R"(Tangent vector at p towards q whose length is their Fubini–Study distance.

Zero where the points coincide projectively (distance below 1e-15); q is used
as given, not flipped towards p.

p, q: arrays of shape (..., 4), broadcast. Returns shape (..., 4), or out, filled, when given.)");

  m.def(
      "exp_map",
      [](py::handle p, py::handle v, py::handle into) {
        Broadcast args{{p, "p", Shape::vector4}, {v, "v", Shape::vector4}};
        py::array_t<double> out = args.output({4}, into);
        maybeWithoutGil(args.size(), [&] { expMap(args.vectors(0), args.vectors(1), asVectors(out)); });
        return out;
      },
      py::arg("p"), py::arg("v"), py::kw_only(), py::arg("out") = py::none(),
      R"(The point reached from p along the great circle of v in unit time: geodesic(p, v, 1).

p, v: arrays of shape (..., 4), broadcast. Returns shape (..., 4), or out, filled, when given.)");

  m.def(
      "geodesic",
      [](py::handle p, py::handle v, py::handle t, py::handle into) {
        // t is a scalar argument, so its whole shape lines up with the leading axes of p and v.
        // For example, p of shape (5, 4) and t of shape (3, 1) give (3, 5, 4).
        Broadcast args{{p, "p", Shape::vector4}, {v, "v", Shape::vector4}, {t, "t", Shape::scalar}};
        py::array_t<double> out = args.output({4}, into);
        maybeWithoutGil(args.size(),
                        [&] { geodesic(args.vectors(0), args.vectors(1), args.scalars(2), asVectors(out)); });
        return out;
      },
      py::arg("p"), py::arg("v"), py::arg("t"), py::kw_only(), py::arg("out") = py::none(),
      R"(The point at time t on the great circle leaving p in direction v/|v| at angular speed |v|.

A speed below 1e-15 answers p, whatever t.

p, v: arrays of shape (..., 4); t: array of shape (...) or a number; all
broadcast. Returns shape (..., 4), or out, filled, when given.)");

  m.def(
      "parallel_transport",
      [](py::handle p, py::handle v, py::handle w, py::handle t, py::handle into) {
        // The four arguments broadcast together as in geodesic; only t is read as scalars.
        Broadcast args{
            {p, "p", Shape::vector4}, {v, "v", Shape::vector4}, {w, "w", Shape::vector4}, {t, "t", Shape::scalar}};
        py::array_t<double> out = args.output({4}, into);
        maybeWithoutGil(args.size(), [&] {
          parallelTransport(args.vectors(0), args.vectors(1), args.vectors(2), args.scalars(3), asVectors(out));
        });
        return out;
      },
      py::arg("p"), py::arg("v"), py::arg("w"), py::arg("t"), py::kw_only(), py::arg("out") = py::none(),
      R"(w carried along the great circle of the orthonormal pair (p, v) from time 0 to t.

Its part in the plane of p and v turns by the angle t; the rest is unchanged.

p, v, w: arrays of shape (..., 4); t: shape (...) or a number; all
broadcast. Returns shape (..., 4), or out, filled, when given.)");

  m.def(
      "rk4_integrate",
      [](py::handle q, py::handle v, double t0, double t1, std::int64_t n_steps, int threads) {
        // The bound keeps n_steps below the largest uint32, so the cast below is exact and
        // 4294967294 is the largest count taken. A negative count is refused before it could wrap.
        if (n_steps < 0 || n_steps >= std::numeric_limits<std::uint32_t>::max()) {
          throw py::value_error("n_steps " + std::to_string(n_steps) + ": expected 0 to 4294967294");
        }
        // The thread count is checked before any array is converted, so it is reported first.
        checkThreads(threads);
        Broadcast args{{q, "q", Shape::vector4}, {v, "v", Shape::vector4}};
        // The states are built while the GIL is held, one per broadcast element, from the arrays
        // Broadcast prepared.
        std::vector<GeodesicState> states(args.size());
        for (std::size_t i = 0; i < states.size(); ++i) {
          states[i] = GeodesicState::fromHomVec4(args.vectors(0)[i], args.vectors(1)[i]);
        }
        // The larger of the state count and the step count decides. A single state over 10000
        // steps therefore also releases the GIL, since 10000 ≥ 4096.
        maybeWithoutGil(std::max(args.size(), static_cast<std::size_t>(n_steps)),
                        [&] { rk4Integrate(states, t0, t1, static_cast<std::uint32_t>(n_steps), threads); });
        // The outputs are made after the integration and take no out, so no argument is copied;
        // each has shape (..., 4) from the common shape.
        py::array_t<double> q_out = args.output({4});
        py::array_t<double> v_out = args.output({4});
        const std::span<HomVec4> qs = asVectors(q_out), vs = asVectors(v_out);
        // states is in broadcast order, the same C order as the two outputs.
        for (std::size_t i = 0; i < states.size(); ++i) {
          qs[i] = states[i].pos();
          vs[i] = states[i].vel();
        }
        return py::make_tuple(q_out, v_out);
      },
      py::arg("q"), py::arg("v"), py::arg("t0"), py::arg("t1"), py::arg("n_steps"), py::kw_only(),
      py::arg("threads") = 1,
      R"(Integrates the free geodesic equation q' = v, v' = -|v|²·q for many states at once.

Each state takes n_steps classical Runge–Kutta steps of (t1 - t0) / n_steps,
without renormalising in between.

q, v: positions and velocities, arrays of shape (..., 4), broadcast.
n_steps: 0 to 4294967294. threads: at least 1; the result does not depend on it.
Returns (q, v) at t1, each of shape (..., 4).)");
}

}  // namespace quor::python
