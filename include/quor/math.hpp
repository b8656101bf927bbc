/// @file
/// The mathematical functions the library calls. By default they are the C
/// library's: results are bit-identical wherever the same C library runs the
/// same code path. Built with QUOR_PORTABLE_MATH they are quor's own correctly
/// rounded ones, bit-identical on every IEEE-754 binary64 machine.
#pragma once

#include <cmath>

#if QUOR_PORTABLE_MATH
#include "quor/portable_math.hpp"
#endif

/// The functions every cos, sin, acos and pow of the library goes through.
namespace quor::math {

#if QUOR_PORTABLE_MATH
/// Cosine of x in radians: quor::portable::cos, correctly rounded.
inline double cos(double x) { return portable::cos(x); }
/// Sine of x in radians: quor::portable::sin, correctly rounded.
inline double sin(double x) { return portable::sin(x); }
/// Arc cosine in [0, pi]: quor::portable::acos, correctly rounded.
inline double acos(double x) { return portable::acos(x); }
/// x to the power y: quor::portable::pow, correctly rounded.
inline double pow(double x, double y) { return portable::pow(x, y); }
#else
/// Cosine of x in radians: the C library's std::cos.
inline double cos(double x) { return std::cos(x); }
/// Sine of x in radians: the C library's std::sin.
inline double sin(double x) { return std::sin(x); }
/// Arc cosine in [0, pi]: the C library's std::acos.
inline double acos(double x) { return std::acos(x); }
/// x to the power y: the C library's std::pow.
inline double pow(double x, double y) { return std::pow(x, y); }
#endif

}  // namespace quor::math
