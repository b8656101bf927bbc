// The two halves of pow in double-double: log of a positive finite x and exp
// of a double-double t.
#pragma once

#include "double_double.hpp"

namespace quor::portable {

/// log(x) for a positive finite x != 1, relative error at most 2^-75.
Dd logDd(double x);

/// exp(t) = 2^scale * m for |t.hi| <= 746, |t.lo| <= 2^-52 |t.hi|: m in
/// [0.99, 2.01] with relative error at most 2^-76 plus the error of t.
struct Scaled {
  Dd m;
  int scale;
};
Scaled expDd(Dd t);

}  // namespace quor::portable
