// The broad phase of the contact search: proposes every pair of bodies that
// may be closer than a threshold, and few others. It decides nothing;
// checkCollision does.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "quor/body.hpp"
#include "quor/hom_vec4.hpp"

namespace quor {

/// A grid over R^4 holding the unit vector of each position and its antipode,
/// so that a pair of projective points within the threshold is a pair of grid
/// entries in neighbouring cells (one step at most along each axis),
/// whichever sign either was given. Cells are as wide as the chord of the
/// threshold plus a margin far beyond the rounding of fsDistance (about 1e-7
/// rad near distance 0, where arccos is steepest), and every pair of bodies in
/// neighbouring cells is proposed. Positions whose distance is not
/// bounded that way (zero, tiny, huge or not finite) are "wild" and proposed
/// with every other body. A threshold the grid cannot help with (NaN, or
/// cells wider than a quarter) proposes all pairs.
class BroadPhase {
 public:
  BroadPhase(std::span<const QuorBody> bodies, double threshold);

  /// Queries are numbered 0 .. queryCount() - 1; each proposes the pairs
  /// (i, j), j > i, of one body i. Ranges of queries can run on different
  /// threads.
  std::size_t queryCount() const { return all_pairs_ ? count_ : queries_.size() + wild_.size(); }

  /// Calls propose(i, j) with i < j for every pair the queries [begin, end)
  /// propose, in no particular order. A pair may come twice (once through
  /// each sign of j).
  template <class Propose>
  void forEachCandidate(std::size_t begin, std::size_t end, Propose&& propose) const;

 private:
  struct Query {
    std::uint64_t key;
    std::uint32_t body;
  };
  static constexpr int DIGIT_BITS = 16;
  static constexpr std::uint64_t DIGIT_MASK = 0xffff;
  // The 9 neighbour columns (offsets in x and y). Within a column, the keys
  // from (z - 1, w - 1) to (z + 1, w + 1) are one range: the 9 cells around
  // (z, w) and other w cells of those z, which a look at the w digit skips.
  // Few are skipped, because on the sphere x, y and z leave w two narrow
  // bands.
  static constexpr std::size_t COLUMNS = 9;

  std::uint64_t keyOf(HomVec4 u) const;
  std::array<std::uint64_t, COLUMNS> columnShifts() const;
  template <class Propose>
  void sweep(std::size_t begin, std::size_t end, Propose& propose) const;
  template <class Propose>
  void proposeAllAfter(std::uint32_t i, Propose& propose) const;

  std::uint32_t count_ = 0;
  bool all_pairs_ = false;
  double per_cell_ = 0.0;  // 1 / the cell's width
  double last_cell_ = 0.0;
  std::vector<std::uint64_t> keys_;   // the cells of +u and -u of every grid body, ascending, then ~0
  std::vector<std::uint32_t> owner_;  // the body of each key
  std::vector<Query> queries_;        // the cell of +u of every grid body, ascending
  std::vector<std::uint32_t> wild_;   // ascending
};

template <class Propose>
void BroadPhase::forEachCandidate(std::size_t begin, std::size_t end, Propose&& propose) const {
  if (all_pairs_) {
    for (std::size_t q = begin; q < end; ++q) proposeAllAfter(static_cast<std::uint32_t>(q), propose);
    return;
  }
  const std::size_t grid = queries_.size();
  if (begin < std::min(end, grid)) sweep(begin, std::min(end, grid), propose);
  for (std::size_t q = std::max(begin, grid); q < end; ++q) proposeAllAfter(wild_[q - grid], propose);
}

template <class Propose>
void BroadPhase::proposeAllAfter(std::uint32_t i, Propose& propose) const {
  for (std::uint32_t j = i + 1; j < count_; ++j) propose(i, j);
}

// Queries in key order: for each column the lowest key sought only grows, so
// one cursor per column walks the keys once (merge-like), and empty
// neighbour cells cost nothing.
template <class Propose>
void BroadPhase::sweep(std::size_t begin, std::size_t end, Propose& propose) const {
  // Unsigned wrap-around is exact here: every digit of a key is at least 1
  // and at most 65002, so no digit leaves [0, 2^16) and none borrows.
  constexpr std::uint64_t BELOW = (std::uint64_t{1} << DIGIT_BITS) + 1;  // (z - 1, w - 1)
  const std::array<std::uint64_t, COLUMNS> shift = columnShifts();
  const std::uint64_t* const keys = keys_.data();  // ends with the sentinel, above every key sought
  const std::uint32_t* const owner = owner_.data();
  std::array<const std::uint64_t*, COLUMNS> cursor;
  for (std::size_t c = 0; c < COLUMNS; ++c) {
    cursor[c] = std::lower_bound(keys, keys + keys_.size(), queries_[begin].key + shift[c] - BELOW);
  }
  for (std::size_t q = begin; q < end; ++q) {
    const std::uint32_t i = queries_[q].body;
    const std::uint64_t w_below = (queries_[q].key & DIGIT_MASK) - 1;
    for (std::size_t c = 0; c < COLUMNS; ++c) {
      const std::uint64_t low = queries_[q].key + shift[c] - BELOW;
      const std::uint64_t high = low + 2 * BELOW;
      const std::uint64_t* k = cursor[c];
      while (*k < low) ++k;
      cursor[c] = k;
      for (; *k <= high; ++k) {
        // w within one cell: its digit minus (w - 1) is 0, 1 or 2, or wraps.
        if ((*k & DIGIT_MASK) - w_below <= 2 && owner[k - keys] > i) propose(i, owner[k - keys]);
      }
    }
    for (auto w = std::upper_bound(wild_.begin(), wild_.end(), i); w != wild_.end(); ++w) propose(i, *w);
  }
}

}  // namespace quor
