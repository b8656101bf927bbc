// A world of 1,000 bodies on S^3, each pulled by one attractor and stepped
// once per call: one acos, cos and sin per body and more. Defined inline so
// that the portable-math benchmark can build it twice, against the library
// with quor's own functions and against a copy with the C library's.
#pragma once

#include <cstdint>
#include <vector>

#include "quor/body.hpp"
#include "quor/forces.hpp"
#include "quor/integrate.hpp"

namespace quor::bench {

class ThousandBodies {
 public:
  ThousandBodies() {
    std::uint64_t state = 12345;
    const auto next = [&state] {
      state = state * 6364136223846793005u + 1442695040888963407u;
      return static_cast<double>(state >> 11) * 0x1p-53 * 2.0 - 1.0;
    };
    for (int i = 0; i < 1000; ++i) {
      const HomVec4 p = HomVec4::init(next(), next(), next(), next()).normalize();
      const HomVec4 v = HomVec4::init(next(), next(), next(), next());
      const double k = v.dot(p);
      const HomVec4 tangent = HomVec4::init(v.x - k * p.x, v.y - k * p.y, v.z - k * p.z, v.w - k * p.w);
      bodies_.push_back(
          QuorBody::init(p, HomVec4::init(0.1 * tangent.x, 0.1 * tangent.y, 0.1 * tangent.z, 0.1 * tangent.w), 1.0));
    }
  }

  void step() {
    for (QuorBody& body : bodies_) integrateStep(body, 1e-3, quorGravity(body, sun_, 0.5, 1.0));
  }

  double firstX() const { return bodies_.front().position.x; }

 private:
  std::vector<QuorBody> bodies_;
  HomVec4 sun_ = HomVec4::init(0, 0, 0, 1);
};

}  // namespace quor::bench
