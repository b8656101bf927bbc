// The worlds whose digests are pinned in tests/determinism: built from the
// generator's integers and quor's own math functions only, so that a scene is
// the same bits wherever those functions are (everywhere in portable mode).
#pragma once

#include <span>
#include <string_view>

#include "quor/world.hpp"

namespace quor::scenes {

/// The scenes' names: "moon" (the README's sun and moon), "swarm" (a sun,
/// three planets and 36 light bodies, as in the picture) and "cluster"
/// (2,000 light bodies and four heavy ones in a dense, damped, chaotic
/// cluster with hundreds of contacts per step).
std::span<const std::string_view> names();

/// The scene at step 0, with the step size it is run with recorded as its
/// lastStepSize(); false for a name that is not one of names().
bool make(std::string_view name, QuorWorld& world);

}  // namespace quor::scenes
