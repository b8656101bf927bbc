// Argument reduction for cos and sin: x = k pi/2 + r with |r| <= pi/4.
#pragma once

#include "double_double.hpp"

namespace quor::portable {

struct Reduced {
  int quadrant;  // k mod 4
  Dd r;          // |r - (x - k pi/2)| <= err_rel |r| + err_abs
  double err_rel;
  double err_abs;
};

/// Reduction of a finite x >= pi/4: Cody-Waite up to 2^20, beyond that
/// Payne-Hanek.
Reduced reduceQuadrant(double x);

}  // namespace quor::portable
