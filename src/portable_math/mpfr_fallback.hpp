// The exact path: MPFR rounds every result correctly by construction. Used
// only where the fast evaluation's rounding test cannot decide.
#pragma once

namespace quor::portable {

double mpfrCos(double x);
double mpfrSin(double x);
double mpfrAcos(double x);
/// pow for x > 0 (the caller applies the sign of a negative base).
double mpfrPow(double x, double y);

}  // namespace quor::portable
