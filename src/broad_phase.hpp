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

/// A grid over R^4 holding the unit vector of each position in the half
/// w >= 0, and the antipodes of those near w = 0, so that a pair of
/// projective points within the threshold is a pair of grid entries in
/// neighbouring cells (one step at most along each axis), whichever sign
/// either was given. Cells are as wide as the chord of the
/// threshold plus a margin far beyond the rounding of fsDistance (about 1e-7
/// rad near distance 0, where arccos is steepest). Each key also holds where
/// in its cell the vector lies, in the digits' spare low bits, and a pair of
/// entries in neighbouring cells is proposed unless those bits prove them
/// more than a cell apart. Positions whose distance is not bounded that way
/// (zero, tiny, huge or not finite) are "wild" and proposed with every other
/// body. A threshold the grid cannot help with (NaN, or cells wider than a
/// quarter) proposes all pairs.
class BroadPhase {
 public:
  BroadPhase(std::span<const QuorBody> bodies, double threshold);

  /// Queries are numbered 0 .. queryCount() - 1; each proposes the pairs
  /// (i, j), j > i, of one body i, or nothing (the grid's entries for
  /// antipodes are numbered too). Ranges of queries can run on different
  /// threads.
  std::size_t queryCount() const { return all_pairs_ ? count_ : is_query_.size() + wild_.size(); }

  /// Calls propose(i, j) with i < j for every pair the queries [begin, end)
  /// propose, in no particular order. A pair may come twice (once through
  /// each sign of j).
  template <class Propose>
  void forEachCandidate(std::size_t begin, std::size_t end, Propose&& propose) const;

 private:
  static constexpr int DIGIT_BITS = 16;
  static constexpr std::uint64_t DIGIT_MASK = 0xffff;
  // The 9 neighbour columns (offsets in x and y). Within a column, the keys
  // from (z - 1, w - 1) to (z + 1, w + 1) are one range: the 9 cells around
  // (z, w) and other w cells of those z, which a look at the w digit skips.
  // Few are skipped, because on the sphere x, y and z leave w >= 0 a narrow
  // band.
  static constexpr std::size_t COLUMNS = 9;
  // Keys of ~0 after the last, so that the sweep may look three keys past
  // any key it reaches.
  static constexpr std::size_t SENTINELS = 4;

  std::uint64_t keyOf(HomVec4 u) const;
  std::array<std::uint64_t, COLUMNS> columnShifts() const;
  bool mayTouch(std::uint64_t a, std::uint64_t b) const;
  template <class Propose>
  void sweep(std::size_t begin, std::size_t end, Propose& propose) const;
  template <class Propose>
  void proposeAllAfter(std::uint32_t i, Propose& propose) const;

  std::uint32_t count_ = 0;
  bool all_pairs_ = false;
  double per_cell_ = 0.0;  // 1 / the cell's width
  double last_cell_ = 0.0;
  // A digit is (cell + 1) << fine_bits_ | the position within the cell in
  // 2^-fine_bits_ of its width. The one_ constants are a 1 in every digit's
  // cell part, the fine_ ones every digit's position bits.
  int fine_bits_ = 0;
  std::uint64_t one_cell_ = 0;          // in each of the four digits
  std::uint64_t fine_mask_ = 0;         // in each of the four digits
  std::uint64_t fine_far_ = 0;          // 4^fine_bits_: see mayTouch
  std::vector<std::uint64_t> keys_;     // the keys of every grid body's entries, by cell, then SENTINELS of ~0
  std::vector<std::uint32_t> owner_;    // the body of each key
  std::vector<std::uint8_t> is_query_;  // per key: 1 for a body's own u, 0 for an antipode
  std::vector<std::uint32_t> wild_;     // ascending
};

template <class Propose>
void BroadPhase::forEachCandidate(std::size_t begin, std::size_t end, Propose&& propose) const {
  if (all_pairs_) {
    for (std::size_t q = begin; q < end; ++q) proposeAllAfter(static_cast<std::uint32_t>(q), propose);
    return;
  }
  const std::size_t grid = is_query_.size();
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
  // Unsigned wrap-around is exact here: the cell part of every digit is at
  // least 1 and leaves room for one more cell above the last, so no digit
  // leaves [0, 2^16) and none borrows.
  const std::uint64_t below = one_cell_ & ((DIGIT_MASK << DIGIT_BITS) | DIGIT_MASK);  // (z - 1, w - 1)
  const std::array<std::uint64_t, COLUMNS> shift = columnShifts();
  const std::uint64_t* const keys = keys_.data();  // ends with sentinels, above every key sought
  const std::uint32_t* const owner = owner_.data();
  // The cell (x, y, z - 1, w - 1) of the key at q.
  const auto lowestCell = [&](std::size_t q) { return (keys[q] & ~fine_mask_) - below; };
  std::array<const std::uint64_t*, COLUMNS> cursor;
  for (std::size_t c = 0; c < COLUMNS; ++c) {
    const std::uint64_t first = lowestCell(begin) + shift[c];
    cursor[c] =
        std::partition_point(keys, keys + keys_.size(), [&](std::uint64_t k) { return (k & ~fine_mask_) < first; });
  }
  for (std::size_t q = begin; q < end; ++q) {
    if (is_query_[q] == 0) continue;
    const std::uint32_t i = owner[q];
    const std::uint64_t key = keys[q];
    const std::uint64_t w_below = ((key & DIGIT_MASK) >> fine_bits_) - 1;
    const std::uint64_t lowest = lowestCell(q);
    for (std::size_t c = 0; c < COLUMNS; ++c) {
      // The cells from (z - 1, w - 1) to (z + 1, w + 1) of the column; the
      // keys are sorted by their cells alone.
      const std::uint64_t low = lowest + shift[c];
      const std::uint64_t high = low + 2 * below;
      const std::uint64_t* k = cursor[c];
      // Mostly 0 to 3 steps, in no pattern a branch predictor learns, and
      // more where the query moved on to another column: up to 7 are taken
      // by a binary search without a branch (the keys are sorted, and the
      // sentinels stop every look ahead).
      k += 4 * ((k[3] & ~fine_mask_) < low);
      k += 2 * ((k[1] & ~fine_mask_) < low);
      k += (k[0] & ~fine_mask_) < low;
      while ((*k & ~fine_mask_) < low) ++k;
      cursor[c] = k;
      for (; (*k & ~fine_mask_) <= high; ++k) {
        // w within one cell: its cell minus (w - 1) is 0, 1 or 2, or wraps.
        if (((*k & DIGIT_MASK) >> fine_bits_) - w_below <= 2 && mayTouch(key, *k) && owner[k - keys] > i) {
          propose(i, owner[k - keys]);
        }
      }
    }
    for (auto w = std::upper_bound(wild_.begin(), wild_.end(), i); w != wild_.end(); ++w) propose(i, *w);
  }
}

// Along each axis the positions differ by at least (|digit a - digit b| - 2)
// 2^-fine_bits_ cell widths: the floor to the position bits takes less than
// one, the rounding of the vector and of its cell coordinate far less than
// another. So when the squares of those bounds sum past 4^fine_bits_ the
// chord between the two vectors exceeds the cell's width, which bounds the
// chord of every pair within the threshold.
inline bool BroadPhase::mayTouch(std::uint64_t a, std::uint64_t b) const {
  std::uint64_t far = 0;
  for (int place = 0; place < 4; ++place) {
    const std::uint64_t da = (a >> (DIGIT_BITS * place)) & DIGIT_MASK;
    const std::uint64_t db = (b >> (DIGIT_BITS * place)) & DIGIT_MASK;
    const std::uint64_t apart = da > db ? da - db : db - da;
    const std::uint64_t at_least = apart > 2 ? apart - 2 : 0;
    far += at_least * at_least;
  }
  return far <= fine_far_;
}

}  // namespace quor
