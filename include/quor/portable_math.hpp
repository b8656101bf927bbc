/// @file
/// Correctly rounded cos, sin, acos and pow: round to nearest, ties to even,
/// for every binary64 input, with the special values of the C standard's
/// Annex F. Built from + - * / and sqrt alone (no fused multiply-add, no
/// extended precision, no C library), so every IEEE-754 binary64 machine gives
/// the same bits; the rare inputs the fast evaluation cannot decide go to MPFR.
/// Present in a library built with QUOR_PORTABLE_MATH only.
#pragma once

#include "quor/export.hpp"

/// quor's own correctly rounded functions.
namespace quor::portable {

/// Cosine of x in radians, correctly rounded; huge x with full argument
/// reduction; NaN for NaN and infinities.
QUOR_API double cos(double x);
/// Sine of x in radians, correctly rounded; keeps the sign of zero; NaN for
/// NaN and infinities.
QUOR_API double sin(double x);
/// Arc cosine in [0, pi], correctly rounded; NaN outside [-1, 1].
QUOR_API double acos(double x);
/// x to the power y, correctly rounded, with C's special cases (pow(x, ±0) is
/// 1 for every x, pow(1, y) is 1 for every y, negative x with a non-integer y
/// is NaN, overflow to infinity and underflow to zero or a subnormal).
QUOR_API double pow(double x, double y);

}  // namespace quor::portable
