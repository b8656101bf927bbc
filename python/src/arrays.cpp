/*
 * Turns Python arguments into float64 arrays of one common leading shape and makes the array for
 * the results. The Broadcast constructor converts each argument with toFloat64, checks the
 * trailing 4 of vector arguments, finds the common shape by numpy's rule, and has numpy copy any
 * argument not already of that shape, C-contiguous and aligned. vectors and scalars then view
 * those arrays as size() elements each. output may swap an argument for a copy, so spans should be
 * taken after it.
 */
#include "arrays.hpp"

#include <string>

namespace quor::python {
namespace {

constexpr int kContiguousAndAligned =
    py::detail::npy_api::NPY_ARRAY_C_CONTIGUOUS_ | py::detail::npy_api::NPY_ARRAY_ALIGNED_;

// Prints a shape as Python prints a tuple: (3, 4) for two axes, (4,) for one, or () for none.
std::string shapeText(const py::array& array) {
  std::string text = "(";
  for (py::ssize_t i = 0; i < array.ndim(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(array.shape(i));
  }
  return text + (array.ndim() == 1 ? ",)" : ")");
}

// The axes that broadcast: all of them for a scalar argument, all but the
// last for a vector.
py::ssize_t leadingAxes(const py::array& array, Shape shape) {
  return shape == Shape::vector4 ? array.ndim() - 1 : array.ndim();
}

}  // namespace

py::array_t<double> toFloat64(py::handle value, const char* name) {
  // Arrays are taken as they are; anything else goes through numpy, and a null array means numpy
  // could not convert it.
  py::array array =
      py::isinstance<py::array>(value) ? py::reinterpret_borrow<py::array>(value) : py::array::ensure(value);
  if (!array) {
    throw py::type_error(std::string(name) + ": expected an array of numbers, got " +
                         std::string(py::str(py::type::handle_of(value).attr("__name__"))));
  }
  const py::dtype dtype = array.dtype();
  const char kind = dtype.kind();
  // Complex numbers, floats wider than 64 bits, objects and strings fail this test and are refused
  // rather than rounded.
  const bool real = kind == 'b' || kind == 'i' || kind == 'u' || (kind == 'f' && dtype.itemsize() <= 8);
  if (!real) {
    throw py::type_error(std::string(name) +
                         ": expected real numbers (float64, or bool, integers or floats of up to 64 bits, converted to "
                         "float64), got dtype " +
                         dtype.attr("name").cast<std::string>());
  }
  return py::array_t<double>::ensure(array);
}

Broadcast::Broadcast(std::initializer_list<Arg> args) {
  arrays_.reserve(args.size());
  py::ssize_t ndim = 0;
  for (const Arg& arg : args) {
    py::array_t<double> array = toFloat64(arg.value, arg.name);
    if (arg.shape == Shape::vector4 && (array.ndim() == 0 || array.shape(array.ndim() - 1) != 4)) {
      throw py::value_error(std::string(arg.name) + ": expected an array of shape (..., 4), got shape " +
                            shapeText(array));
    }
    ndim = std::max(ndim, leadingAxes(array, arg.shape));
    arrays_.push_back(std::move(array));
  }

  // numpy's rule: axes aligned from the right, each of one length or 1.
  shape_.assign(static_cast<std::size_t>(ndim), 1);
  bool broadcasts = true;
  std::size_t i = 0;
  for (const Arg& arg : args) {
    const py::array_t<double>& array = arrays_[i++];
    const py::ssize_t axes = leadingAxes(array, arg.shape);
    for (py::ssize_t axis = 0; axis < axes; ++axis) {
      // Axes align from the right, so an argument with fewer leading axes fills the last ones.
      // Leading shapes (3, 1) and (5,) give shape_ (3, 5) and a size of 15.
      py::ssize_t& common = shape_[static_cast<std::size_t>(ndim - axes + axis)];
      const py::ssize_t length = array.shape(axis);
      // An axis still at 1 takes the new length; after that, only that length or 1 fits.
      if (common == 1) {
        common = length;
      } else if (length != 1 && length != common) {
        broadcasts = false;
      }
    }
  }
  if (!broadcasts) {
    std::string text;
    i = 0;
    for (const Arg& arg : args) {
      if (i > 0) text += ", ";
      text += std::string(arg.name) + " of shape " + shapeText(arrays_[i++]);
    }
    throw py::value_error("the arguments do not broadcast to one shape: " + text);
  }
  for (const py::ssize_t length : shape_) {
    // size_ becomes the product of shape_: 1 with no leading axes, 0 if any length is 0. A product
    // that would wrap is refused.
    if (__builtin_mul_overflow(size_, static_cast<std::size_t>(length), &size_)) {
      throw py::value_error("the arguments broadcast to more elements than an array can hold");
    }
  }

  // Arguments of another shape, strided or unaligned are copied once, by
  // numpy itself; the others are used where they are.
  i = 0;
  for (const Arg& arg : args) {
    py::array_t<double>& array = arrays_[i++];
    const py::ssize_t axes = leadingAxes(array, arg.shape);
    // An argument is used in place only when every leading axis is at full length and its memory
    // is contiguous and aligned.
    bool same = axes == ndim && (array.flags() & kContiguousAndAligned) == kContiguousAndAligned;
    for (py::ssize_t axis = 0; same && axis < axes; ++axis)
      same = array.shape(axis) == shape_[static_cast<std::size_t>(axis)];
    if (same) continue;
    // The target is shape_, plus the axis of 4 for a vector argument. broadcast_to repeats
    // elements in a read-only view, and require copies that view into C-contiguous, aligned
    // float64 memory.
    py::tuple target(ndim + (arg.shape == Shape::vector4 ? 1 : 0));
    for (std::size_t axis = 0; axis < target.size(); ++axis) {
      target[axis] = py::int_(axis < shape_.size() ? shape_[axis] : 4);
    }
    const py::module_ numpy = py::module_::import("numpy");
    array = numpy.attr("require")(numpy.attr("broadcast_to")(array, target), "float64", "CA");
  }
}

std::span<const HomVec4> Broadcast::vectors(std::size_t arg) const {
  return {reinterpret_cast<const HomVec4*>(arrays_[arg].data()), size_};
}

std::span<const double> Broadcast::scalars(std::size_t arg) const { return {arrays_[arg].data(), size_}; }

py::array_t<double> Broadcast::output(std::initializer_list<py::ssize_t> trailing, py::handle out) {
  std::vector<py::ssize_t> shape = shape_;
  shape.insert(shape.end(), trailing.begin(), trailing.end());
  // With no out, a new array is made: shape_ (3, 5) with trailing {4} gives (3, 5, 4).
  if (out.is_none()) return py::array_t<double>(shape);

  constexpr int kWritable = kContiguousAndAligned | py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
  // The array_t check with no extra flags tests only the dtype; the layout flags are tested
  // separately.
  const bool fits = py::isinstance<py::array_t<double, 0>>(out) &&
                    (py::reinterpret_borrow<py::array>(out).flags() & kWritable) == kWritable;
  auto result = py::reinterpret_borrow<py::array_t<double>>(out);
  bool same_shape = fits && result.ndim() == static_cast<py::ssize_t>(shape.size());
  for (std::size_t axis = 0; same_shape && axis < shape.size(); ++axis) same_shape = result.shape(axis) == shape[axis];
  if (!fits || !same_shape) {
    py::tuple expected(shape.size());
    for (std::size_t axis = 0; axis < shape.size(); ++axis) expected[axis] = py::int_(shape[axis]);
    throw py::value_error("out: expected a writeable, C-contiguous float64 array of shape " +
                          std::string(py::str(expected)));
  }
  const auto* begin = reinterpret_cast<const char*>(result.data());
  const char* end = begin + result.nbytes();
  for (py::array_t<double>& array : arrays_) {
    const auto* from = reinterpret_cast<const char*>(array.data());
    // Any shared byte counts as overlap. An out that is the argument itself, with the same start
    // and size, is left in place, because each result element is then written from its own element
    // only. Any other overlap copies the argument.
    const bool overlaps = from < end && begin < from + array.nbytes();
    if (overlaps && !(from == begin && array.nbytes() == result.nbytes()))
      array = py::array_t<double>(array.request());  // a copy
  }
  return result;
}

py::object ufuncResult(py::array_t<double> out) {
  // Indexing a 0-d array with an empty tuple gives a numpy scalar.
  if (out.ndim() == 0) return out[py::tuple()];
  return out;
}

std::span<const HomVec4> asVectors(const py::array_t<double>& array) {
  return {reinterpret_cast<const HomVec4*>(array.data()), static_cast<std::size_t>(array.size() / 4)};
}

std::span<HomVec4> asVectors(py::array_t<double>& array) {
  return {reinterpret_cast<HomVec4*>(array.mutable_data()), static_cast<std::size_t>(array.size() / 4)};
}

}  // namespace quor::python
