// The module quor._quor: the library's operations over numpy arrays. The
// package quor re-exports it.
#include "bindings.hpp"
#include "quor/version.hpp"

PYBIND11_MODULE(_quor, m) {
  m.doc() = "Geometry and point-body dynamics on the unit 3-sphere, bit for bit as the C++ library computes them.";
  m.attr("__version__") = QUOR_VERSION_STRING;
  quor::python::bindGeometry(m);
  quor::python::bindMatrices(m);
  quor::python::bindCurvature(m);
  quor::python::bindWorld(m);
}
