/// @file
/// The mathematical functions the library calls. By default they are the C
/// library's: results are bit-identical wherever the same C library runs the
/// same code path. Built with QUOR_PORTABLE_MATH they are quor's own correctly
/// rounded ones, bit-identical on every IEEE-754 binary64 machine.
#pragma once

#include <cmath>

#include "quor/export.hpp"

#if QUOR_PORTABLE_MATH
#include "quor/portable_math.hpp"
#endif

/// The math mode is part of the link: every translation unit that includes
/// this header refers to a symbol that only a library built in the same mode
/// defines, so a program that mixes the modes (its inline code with one set
/// of functions, the library with the other, and two different definitions
/// of the same inline functions) fails to link, naming the option.
namespace quor::detail {
#if QUOR_PORTABLE_MATH
/// Defined by a library built with QUOR_PORTABLE_MATH=ON.
QUOR_API extern const char needs_a_library_built_with_QUOR_PORTABLE_MATH_ON;
[[gnu::used]] static const char* const math_mode_tag = &needs_a_library_built_with_QUOR_PORTABLE_MATH_ON;
#else
/// Defined by a library built without QUOR_PORTABLE_MATH.
QUOR_API extern const char needs_a_library_built_without_QUOR_PORTABLE_MATH;
[[gnu::used]] static const char* const math_mode_tag = &needs_a_library_built_without_QUOR_PORTABLE_MATH;
#endif
}  // namespace quor::detail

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
