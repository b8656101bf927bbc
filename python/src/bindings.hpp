// The parts of the module, each in its own file, and the checks they share.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace quor::python {

namespace py = pybind11;

void bindGeometry(py::module_& m);
void bindMatrices(py::module_& m);
void bindCurvature(py::module_& m);
void bindWorld(py::module_& m);

// The library's panic for a thread count below 1, as a ValueError instead.
inline void checkThreads(int threads) {
  if (threads < 1) throw py::value_error("thread count " + std::to_string(threads) + ": at least one thread is needed");
}

}  // namespace quor::python
