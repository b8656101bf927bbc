// Arguments from Python to the library and results back: every array argument
// becomes float64, C-contiguous and broadcast to one leading shape, as numpy's
// ufuncs would take it; results are new arrays of that shape.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <initializer_list>
#include <span>
#include <vector>

#include "quor/hom_vec4.hpp"

namespace quor::python {

namespace py = pybind11;

// Calls below this many elements keep the GIL: releasing it costs more than
// they take.
inline constexpr std::size_t kReleaseGilFrom = 4096;

// How an argument is read: points and vectors end in an axis of 4, scalars
// (times, masses) are taken element by element.
enum class Shape { vector4, scalar };

struct Arg {
  py::handle value;
  const char* name;
  Shape shape;
};

// The arguments of one call, ready for the library: each float64 and
// C-contiguous, with the common leading shape (the trailing 4 not included).
class Broadcast {
 public:
  Broadcast(std::initializer_list<Arg> args);

  const std::vector<py::ssize_t>& shape() const { return shape_; }
  std::size_t size() const { return size_; }
  std::span<const HomVec4> vectors(std::size_t arg) const;
  std::span<const double> scalars(std::size_t arg) const;

  // The array for the results: of the common shape followed by trailing
  // (empty for one value per element); out itself when given (numpy's out=),
  // which must be a writeable, C-contiguous float64 array of that shape. An
  // argument that out overlaps other than element for element is copied
  // first, so every result is computed from the arguments as given.
  py::array_t<double> output(std::initializer_list<py::ssize_t> trailing = {}, py::handle out = py::none());

 private:
  std::vector<py::array_t<double>> arrays_;
  std::vector<py::ssize_t> shape_;
  std::size_t size_ = 1;
};

// value as a float64 array, or TypeError naming the argument: numbers, bools,
// integers and floats of up to 64 bits are converted as numpy.asarray(value,
// dtype=float64) converts them; complex, longer floats, objects and strings
// are refused rather than cut short.
py::array_t<double> toFloat64(py::handle value, const char* name);

// The view of a world's or a matrix's numbers, with the shape of a vector of
// four named in errors: "expected shape (..., 4), got (3,)".
std::span<const HomVec4> asVectors(const py::array_t<double>& array);
std::span<HomVec4> asVectors(py::array_t<double>& array);

// A result without axes as a numpy scalar, as numpy's ufuncs give it; other
// results as they are.
py::object ufuncResult(py::array_t<double> out);

// Runs f with the GIL released when n elements are worth it.
template <class F>
void maybeWithoutGil(std::size_t n, F&& f) {
  if (n >= kReleaseGilFrom) {
    py::gil_scoped_release release;
    f();
  } else {
    f();
  }
}

}  // namespace quor::python
