// The inline operations as the library's own flags compile them: no
// contraction, every product rounded on its own.
#pragma once

#include "quor/geodesic_state.hpp"
#include "quor/hom_vec4.hpp"
#include "quor/lanes.hpp"
#include "quor/pgl4.hpp"

namespace quor::reference {

double dot(HomVec4 a, HomVec4 b);
double norm(HomVec4 a);
HomVec4 normalize(HomVec4 a);
HomVec4 apply(const PGL4& m, HomVec4 v);
PGL4 mul(const PGL4& a, const PGL4& b);
double det(const PGL4& m);
float simdDot4(F32x4 a, F32x4 b);
double fsDistance(HomVec4 a, HomVec4 b);
HomVec4 logMap(HomVec4 p, HomVec4 q);
HomVec4 dampingForce(HomVec4 velocity, double gamma);
GeodesicState scaleState(const GeodesicState& s, double k);
GeodesicState rk4Step(const GeodesicState& y, double h);
/// The last state of rk4Integrate over n steps of the free geodesic.
GeodesicState rk4IntegrateEnd(const GeodesicState& y0, double t1, std::uint32_t n);

}  // namespace quor::reference
