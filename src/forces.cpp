/*
 * Exposes the inline gravity routine out of line, forwarding all four arguments unchanged.
 */
#include "quor/forces.hpp"

#include "body_motion.hpp"

namespace quor {

HomVec4 quorGravity(const QuorBody& body, HomVec4 attractor_position, double attractor_mass, double G) {
  return detail::quorGravityInline(body, attractor_position, attractor_mass, G);
}

}  // namespace quor
