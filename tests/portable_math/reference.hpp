// The reference: MPFR's correctly rounded results, rounded into binary64 with
// its subnormals by MPFR's own subnormalize (independent of the library's
// fallback, which rounds subnormals its own way).
#pragma once

namespace quor::check {

double referenceCos(double x);
double referenceSin(double x);
double referenceAcos(double x);
double referencePow(double x, double y);

/// How far the exact f(x) (or pow(x, y)) lies from the nearest tie between
/// two doubles, in ulps: 0 is a tie, 0.5 a double. Only finite results.
double distanceToTie(const char* function, double x, double y);

}  // namespace quor::check
