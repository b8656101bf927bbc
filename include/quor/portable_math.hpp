// Correctly rounded cos, sin, acos and pow: round to nearest, ties to even,
// for every binary64 input, with the special values of the C standard's
// Annex F. Built from + - * / and sqrt alone (no fused multiply-add, no
// extended precision, no C library), so every IEEE-754 binary64 machine gives
// the same bits; the rare inputs the fast evaluation cannot decide go to MPFR.
#pragma once

namespace quor::portable {

double cos(double x);
double sin(double x);
double acos(double x);
double pow(double x, double y);

}  // namespace quor::portable
