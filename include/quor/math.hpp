// The mathematical functions the library calls. By default they are the C
// library's: results are bit-identical wherever the same C library runs the
// same code path. Built with QUOR_PORTABLE_MATH they are quor's own correctly
// rounded ones, bit-identical on every IEEE-754 binary64 machine.
#pragma once

#include <cmath>

#if QUOR_PORTABLE_MATH
#include "quor/portable_math.hpp"
#endif

namespace quor::math {

#if QUOR_PORTABLE_MATH
inline double cos(double x) { return portable::cos(x); }
inline double sin(double x) { return portable::sin(x); }
inline double acos(double x) { return portable::acos(x); }
inline double pow(double x, double y) { return portable::pow(x, y); }
#else
inline double cos(double x) { return std::cos(x); }
inline double sin(double x) { return std::sin(x); }
inline double acos(double x) { return std::acos(x); }
inline double pow(double x, double y) { return std::pow(x, y); }
#endif

}  // namespace quor::math
