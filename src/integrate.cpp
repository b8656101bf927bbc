/*
 * Exposes the inline integration step out of line, arguments passed unchanged.
 */
#include "quor/integrate.hpp"

#include "body_motion.hpp"

namespace quor {

void integrateStep(QuorBody& body, double dt, HomVec4 external_force) {
  detail::integrateStepInline(body, dt, external_force);
}

}  // namespace quor
