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
/// entries within one cell of each other, whichever sign either was given.
/// Cells are at least the chord of the threshold plus a margin wide; a pair is
/// proposed when its cells are neighbours and its unit vectors pass a cosine
/// bound, both loosened far beyond the rounding of fsDistance (about 1e-7 rad
/// near distance 0, where arccos is steepest). Positions whose distance is not
/// bounded that way (zero, tiny, huge or not finite) are "wild" and proposed
/// with every other body. A threshold the grid cannot help with (NaN, or
/// cells wider than a quarter) proposes all pairs.
class BroadPhase {
 public:
  BroadPhase(std::span<const QuorBody> bodies, double threshold);

  /// Queries are numbered 0 .. queryCount() - 1; each proposes the pairs
  /// (i, j), j > i, of one body i. Ranges of queries can run on different
  /// threads.
  std::size_t queryCount() const { return all_pairs_ ? unit_.size() : queries_.size() + wild_.size(); }

  /// Calls propose(i, j) with i < j for every pair the queries [begin, end)
  /// propose. A pair may come twice (once through each sign of j).
  template <class Propose>
  void forEachCandidate(std::size_t begin, std::size_t end, Propose&& propose) const;

 private:
  struct Entry {
    std::uint64_t key;
    std::uint32_t body;
  };
  static constexpr int DIGIT_BITS = 16;
  // The 27 neighbour columns (offsets in x, y, z); w spans three cells each.
  static constexpr std::size_t COLUMNS = 27;

  std::uint64_t keyOf(HomVec4 u) const;
  std::array<std::uint64_t, COLUMNS> columnShifts() const;
  template <class Propose>
  void sweep(std::size_t begin, std::size_t end, Propose& propose) const;
  template <class Propose>
  void proposeAllAfter(std::uint32_t i, Propose& propose) const;

  bool all_pairs_ = false;
  double cell_ = 0.0;
  std::uint64_t last_cell_ = 0;
  double cos_min_ = 0.0;
  std::vector<HomVec4> unit_;        // per body; meaningful for grid bodies only
  std::vector<Entry> entries_;       // +u and -u of every grid body, sorted
  std::vector<Entry> queries_;       // +u of every grid body, sorted
  std::vector<std::uint32_t> wild_;  // ascending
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
  const auto n = static_cast<std::uint32_t>(unit_.size());
  for (std::uint32_t j = i + 1; j < n; ++j) propose(i, j);
}

// Queries in key order: for each column the lowest key sought only grows, so
// one cursor per column walks the entries once (merge-like), and empty
// neighbour cells cost nothing.
template <class Propose>
void BroadPhase::sweep(std::size_t begin, std::size_t end, Propose& propose) const {
  const std::array<std::uint64_t, COLUMNS> shift = columnShifts();
  const auto below = [](const Entry& e, std::uint64_t key) { return e.key < key; };
  std::array<std::size_t, COLUMNS> cursor;
  for (std::size_t c = 0; c < COLUMNS; ++c) {
    const std::uint64_t low = queries_[begin].key + shift[c] - 1;
    cursor[c] =
        static_cast<std::size_t>(std::lower_bound(entries_.begin(), entries_.end(), low, below) - entries_.begin());
  }
  for (std::size_t q = begin; q < end; ++q) {
    const std::uint32_t i = queries_[q].body;
    const HomVec4 u = unit_[i];
    for (std::size_t c = 0; c < COLUMNS; ++c) {
      // Unsigned wrap-around is exact here: no digit leaves [0, 2^16).
      const std::uint64_t low = queries_[q].key + shift[c] - 1;
      const std::uint64_t high = low + 2;
      std::size_t k = cursor[c];
      while (k < entries_.size() && entries_[k].key < low) ++k;
      cursor[c] = k;
      for (; k < entries_.size() && entries_[k].key <= high; ++k) {
        const std::uint32_t j = entries_[k].body;
        if (j > i && std::fabs(u.dot(unit_[j])) >= cos_min_) propose(i, j);
      }
    }
    for (auto w = std::upper_bound(wild_.begin(), wild_.end(), i); w != wild_.end(); ++w) propose(i, *w);
  }
}

}  // namespace quor
