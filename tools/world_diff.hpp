// Where two worlds' states part: the first field, in the order a snapshot
// stores them, whose bits differ (every NaN counting as one, as in the
// digest), with both values.
#pragma once

#include <optional>
#include <string>

#include "quor/world.hpp"

namespace quor {

/// The first difference between a and b, as one line: "body 17 velocity.y:
/// 0x3fb999999999999a (0.1) vs 0x3fb999999999999b (0.10000000000000002)";
/// nothing when the states are the same (same digest).
std::optional<std::string> firstDifference(const QuorWorld& a, const QuorWorld& b);

}  // namespace quor
