// Random inputs for each function: half over the whole binary64 domain (raw
// bit patterns, NaN and infinities included), half in the ranges where the
// function is mostly used or hardest to get right.
#pragma once

#include <cstdint>
#include <random>

namespace quor::check {

struct Input {
  double x;
  double y;  // pow only
};

using Rng = std::mt19937_64;

Input trigInput(Rng& rng);
Input acosInput(Rng& rng);
Input powInput(Rng& rng);

}  // namespace quor::check
