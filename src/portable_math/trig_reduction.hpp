// Argument reduction for cos and sin: x = k pi/2 + r with |r| <= pi/4.
#pragma once

#include "double_double.hpp"

namespace quor::portable {

struct Reduced {
  int quadrant;  // k mod 4
  Dd r;          // |r - (x - k pi/2)| <= 2^-101 |r| + 2^-127
};

/// Payne-Hanek reduction of a finite x >= pi/4, exact in integers: the bits
/// of 2/pi that x meets are multiplied out in 64-bit words, so only the final
/// conversion to a double-double rounds.
Reduced reduceQuadrant(double x);

}  // namespace quor::portable
