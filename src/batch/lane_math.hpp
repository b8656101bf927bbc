// The cos, sin and acos of one lane: the very functions quor::math calls, so
// a lane's result has the scalar bits. Internal linkage, like lanes.hpp.
#pragma once

#if QUOR_PORTABLE_MATH
#include "quor/portable_math.hpp"
#else
#include <math.h>
#endif

namespace quor::batch {
namespace {

#if QUOR_PORTABLE_MATH
double laneCos(double x) { return portable::cos(x); }
double laneSin(double x) { return portable::sin(x); }
double laneAcos(double x) { return portable::acos(x); }
#else
double laneCos(double x) { return ::cos(x); }
double laneSin(double x) { return ::sin(x); }
double laneAcos(double x) { return ::acos(x); }
#endif

}  // namespace
}  // namespace quor::batch
