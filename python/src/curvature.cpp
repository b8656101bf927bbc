// The curvature of the round 3-sphere through each point of a (..., 4) array.
#include "arrays.hpp"
#include "backend.hpp"
#include "bindings.hpp"

namespace quor::python {
namespace {

// f(points, out) over an array of points, with `trailing` values per point.
template <class F>
py::array_t<double> perPoint(py::handle point, std::initializer_list<py::ssize_t> trailing, F f) {
  // A single argument still goes through Broadcast, so points of any leading shape are converted
  // and made contiguous, and a (4,) point gets a 0-d shape before trailing is added.
  Broadcast args{{point, "point", Shape::vector4}};
  py::array_t<double> out = args.output(trailing);
  // The output pointer and the spans come from arrays that outlive the call, so f reads and writes
  // only plain memory, with or without the GIL.
  double* const data = out.mutable_data();
  maybeWithoutGil(args.size(), [&] { f(args.vectors(0), data); });
  return out;
}

}  // namespace

// Registers six functions; only geodesic_acceleration takes two arguments and broadcasts them.
void bindCurvature(py::module_& m) {
  m.def(
      "sectional_curvature",
      [](py::handle point) {
        // Only the scalar results go through ufuncResult, so one point gives a numpy scalar; the
        // tensors always keep their trailing axes.
        return ufuncResult(perPoint(point, {}, [](auto p, double* out) { sectionalCurvature(p, {out, p.size()}); }));
      },
      py::arg("point"),
      R"(1/|x|², the curvature of the sphere of radius |x| through each point; 0 at the origin (|x|² below 1e-15).

point: array of shape (..., 4). Returns shape (...).)");
  m.def(
      "scalar_curvature",
      [](py::handle point) {
        return ufuncResult(perPoint(point, {}, [](auto p, double* out) { scalarCurvature(p, {out, p.size()}); }));
      },
      py::arg("point"),
      R"((K·3)·2 with K the sectional curvature: n(n - 1)·K for n = 3.

point: array of shape (..., 4). Returns shape (...).)");
  m.def(
      "christoffel_symbols",
      [](py::handle point) {
        return perPoint(point, {4, 4, 4}, [](auto p, double* out) {
          // The output holds 64 doubles per point for the (4, 4, 4) tail, and the span hands this
          // memory to christoffelSymbols as one Christoffel per point.
          christoffelSymbols(p, {reinterpret_cast<Christoffel*>(out), p.size()});
        });
      },
      py::arg("point"),
      R"(Γ^i_jk = -x^i·δ_jk / |x|² in the ambient coordinates x, y, z, w, as [..., i, j, k].

point: array of shape (..., 4). Returns shape (..., 4, 4, 4).)");
  m.def(
      "ricci_tensor",
      [](py::handle point) {
        // ricciTensor writes 16 values per point, so the span covers 4·4 times the number of
        // points.
        return perPoint(point, {4, 4}, [](auto p, double* out) { ricciTensor(p, {out, p.size() * 16}); });
      },
      py::arg("point"),
      R"(Ric_jk = (2·K)·g_jk with g the tangent projector at each point, as [..., j, k].

point: array of shape (..., 4). Returns shape (..., 4, 4).)");
  m.def(
      "riemann_tensor",
      [](py::handle point) {
        // 256 = 4⁴ values per point, one for each set of the four indices.
        return perPoint(point, {4, 4, 4, 4}, [](auto p, double* out) { riemannTensor(p, {out, p.size() * 256}); });
      },
      py::arg("point"),
      R"(R^i_jkl = δ^i_k·g_jl - δ^i_l·g_jk with g the tangent projector at each point, as [..., i, j, k, l].

point: array of shape (..., 4). Returns shape (..., 4, 4, 4, 4).)");
  m.def(
      "geodesic_acceleration",
      [](py::handle point, py::handle velocity) {
        // point and velocity broadcast against each other, so one point can take many velocities:
        // shapes (4,) and (10, 4) give (10, 4).
        Broadcast args{{point, "point", Shape::vector4}, {velocity, "velocity", Shape::vector4}};
        py::array_t<double> out = args.output({4});
        const auto result = asVectors(out);
        maybeWithoutGil(args.size(), [&] { geodesicAcceleration(args.vectors(0), args.vectors(1), result); });
        return out;
      },
      py::arg("point"), py::arg("velocity"),
      R"(-Γ^i_jk·v^j·v^k at each point: (|v|² / |x|²)·x.

point, velocity: arrays of shape (..., 4), broadcast. Returns shape (..., 4).)");
}

}  // namespace quor::python
