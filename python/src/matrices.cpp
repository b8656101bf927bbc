// Projective 4×4 matrices as (4, 4) float64 arrays indexed [row, col], acting
// on (..., 4) arrays of column vectors.
#include <cstdint>
#include <string>

#include "arrays.hpp"
#include "backend.hpp"
#include "bindings.hpp"

namespace quor::python {
namespace {

PGL4 toMatrix(py::handle value, const char* name) {
  const py::array_t<double> array = toFloat64(value, name);
  if (array.ndim() != 2 || array.shape(0) != 4 || array.shape(1) != 4) {
    throw py::value_error(std::string(name) + ": expected an array of shape (4, 4)");
  }
  const auto m = array.unchecked<2>();
  PGL4::Rows rows;
  for (py::ssize_t r = 0; r < 4; ++r)
    for (py::ssize_t c = 0; c < 4; ++c) rows[r][c] = m(r, c);
  return PGL4::fromRowMajor(rows);
}

// Reads matrix.data as column-major, entry (r, c) at data[c * 4 + r], and writes it out as [row,
// col]. For example, data[12] lands at out[0, 3], which is where pgl_translate's tx shows up.
py::array_t<double> toArray(const PGL4& matrix) {
  py::array_t<double> out({4, 4});
  auto m = out.mutable_unchecked<2>();
  for (py::ssize_t r = 0; r < 4; ++r)
    for (py::ssize_t c = 0; c < 4; ++c) m(r, c) = matrix.data[c * 4 + r];
  return out;
}

}  // namespace

void bindMatrices(py::module_& m) {
  m.def(
      "apply",
      [](py::handle matrix, py::handle v, py::handle into) {
        // The matrix is converted before v is broadcast, so a badly shaped m is reported under the
        // name "m" before anything about v.
        const PGL4 pgl = toMatrix(matrix, "m");
        Broadcast args{{v, "v", Shape::vector4}};
        // The result has v's broadcast shape followed by 4. When `into` is given, that array is
        // filled and returned instead of a new one.
        py::array_t<double> out = args.output({4}, into);
        // The work to be done (the number of vectors) is passed along to decide whether to drop
        // the GIL. The lambda uses only the converted matrix, the vectors and the output buffer.
        maybeWithoutGil(args.size(), [&] { apply(pgl, args.vectors(0), asVectors(out)); });
        return out;
      },
      py::arg("m"), py::arg("v"), py::kw_only(), py::arg("out") = py::none(),
      R"(m·v for every column vector v, neither normalised nor divided by w.

Each row sum starts at 0.0 and adds the columns in order, so a -0.0 result
comes out +0.0.

m: array of shape (4, 4), [row, col]. v: array of shape (..., 4).
Returns shape (..., 4), or out, filled, when given.)");
  // Both operands are checked and copied before the product is taken. Since apply computes m·v,
  // pgl_mul(a, b) applied to v acts as b first, then a.
  m.def(
      "pgl_mul", [](py::handle a, py::handle b) { return toArray(PGL4::mul(toMatrix(a, "a"), toMatrix(b, "b"))); },
      py::arg("a"), py::arg("b"),
      "The product a·b of two (4, 4) matrices, each sum from 0.0 in order: b applies first.");
  // The determinant is taken of the converted copy, and errors name the argument "m".
  m.def(
      "pgl_det", [](py::handle a) { return toMatrix(a, "m").det(); }, py::arg("m"),
      "The determinant of a (4, 4) matrix by cofactor expansion along row 0, without pivoting.");
  // The scaled matrix comes back as a new (4, 4) array; the input is not written.
  m.def(
      "pgl_normalize_det", [](py::handle a) { return toArray(toMatrix(a, "m").normalizeDet()); }, py::arg("m"),
      "m scaled by |det|^(-1/4), so that |det| becomes 1 with its sign kept; m itself when |det| < 1e-15.");
  // max_iter is received as an unsigned 32-bit count, and delta is added along the diagonal before
  // iterating.
  m.def(
      "pgl_inverse",
      [](py::handle a, double delta, std::uint32_t max_iter) {
        return toArray(toMatrix(a, "m").inverse(delta, max_iter));
      },
      py::arg("m"), py::arg("delta") = 0.0, py::arg("max_iter") = 50,
      R"(Newton–Schulz approximation of (m + delta·I)^-1, started from the scaled transpose.

Stops once the largest entry of (m + delta·I)·X - I is below 1e-12, or after
max_iter iterations, and returns the last iterate.)");
  // Each builder returns a fresh (4, 4) array through toArray, so it is laid out [row, col] like
  // every other matrix here.
  m.def(
      "pgl_translate", [](double tx, double ty, double tz) { return toArray(pglTranslate(tx, ty, tz)); }, py::arg("tx"),
      py::arg("ty"), py::arg("tz"), "Translation by (tx, ty, tz), held in column 3.");
  m.def(
      "pgl_scale", [](double sx, double sy, double sz) { return toArray(pglScale(sx, sy, sz)); }, py::arg("sx"),
      py::arg("sy"), py::arg("sz"), "diag(sx, sy, sz, 1).");
  m.def(
      "pgl_rotate_z", [](double angle) { return toArray(pglRotateZ(angle)); }, py::arg("angle"),
      "Rotation by angle radians about the z axis; a positive angle turns x towards y.");
}

}  // namespace quor::python
