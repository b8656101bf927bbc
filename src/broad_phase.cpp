#include "broad_phase.hpp"

#include <algorithm>
#include <utility>

namespace quor {
namespace {

// Far beyond the rounding of fsDistance: its ratio of dot product to norms is
// within about 1e-15 of the exact one, which moves the angle by at most about
// 5e-8 (near 0, where arccos is steepest) and much less elsewhere.
constexpr double ANGLE_MARGIN = 1e-6;
// Within these norms the ratio in fsDistance neither overflows nor loses
// precision to underflow, so the margins above hold; below 1e-15 it takes a
// position for no point at all, at distance 0 from everything.
constexpr double NORM_MIN = 1e-14;
constexpr double NORM_MAX = 1e100;
// Wider cells than this leave the grid nothing to sort out.
constexpr double CELL_MAX = 0.25;

struct Entry {
  std::uint64_t key;
  std::uint32_t body;
  bool query;
};

// By the bits of `cells` in the key, least significant byte first, linear in
// the count. All eight bytes are counted in one pass, and a byte that every
// key shares there (the position bits, and the high bits of each cell when
// cells are few) moves nothing.
void sortByCell(std::vector<Entry>& entries, std::uint64_t cells) {
  constexpr int BYTES = 8;
  std::array<std::array<std::size_t, 256>, BYTES> start{};
  for (const Entry& e : entries) {
    for (int b = 0; b < BYTES; ++b) ++start[b][((e.key & cells) >> (8 * b)) & 0xff];
  }
  std::vector<Entry> moved(entries.size());
  for (int b = 0; b < BYTES; ++b) {
    if (std::find(start[b].begin(), start[b].end(), entries.size()) != start[b].end()) continue;
    std::size_t sum = 0;
    for (std::size_t& s : start[b]) sum += std::exchange(s, sum);
    for (const Entry& e : entries) moved[start[b][((e.key & cells) >> (8 * b)) & 0xff]++] = e;
    entries.swap(moved);
  }
}

bool finite(HomVec4 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.w); }

}  // namespace

BroadPhase::BroadPhase(std::span<const QuorBody> bodies, double threshold)
    : count_(static_cast<std::uint32_t>(bodies.size())) {
  const double angle = threshold + ANGLE_MARGIN;
  // The chord between unit vectors an angle apart, widened for the rounding
  // of the unit vectors and of the cell coordinates; NaN fails the test.
  const double cell = 2.0 * std::sin(angle / 2.0) * (1.0 + 1e-6) + 1e-9;
  if (!(cell <= CELL_MAX)) {
    all_pairs_ = true;
    return;
  }
  // Sixteen bits per coordinate, with room for the neighbours of the first
  // and last cell.
  per_cell_ = 1.0 / std::max(cell, 2.0 / 65000.0);
  last_cell_ = std::floor(2.0 * per_cell_);
  // As many position bits as leave room in a digit for the cells 0 to
  // last_cell_ + 2 (one below the first and one above the last).
  const auto cells = static_cast<std::uint64_t>(last_cell_) + 3;
  while ((cells << (fine_bits_ + 1)) <= (std::uint64_t{1} << DIGIT_BITS)) ++fine_bits_;
  const std::uint64_t every_digit = 0x0001000100010001;
  one_cell_ = every_digit << fine_bits_;
  fine_mask_ = every_digit * ((std::uint64_t{1} << fine_bits_) - 1);
  fine_far_ = std::uint64_t{1} << (2 * fine_bits_);

  std::vector<Entry> entries;
  entries.reserve(2 * bodies.size());
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const HomVec4 p = bodies[i].position;
    const double n = p.norm();
    const auto body = static_cast<std::uint32_t>(i);
    if (!finite(p) || !(n > NORM_MIN && n < NORM_MAX)) {
      wild_.push_back(body);
      continue;
    }
    // The point's vector in the half w >= 0. Its antipode is needed only
    // near w = 0: a pair within the threshold by way of -v has |u.w + v.w|,
    // the difference in w, below the chord, which is below the cell's width.
    const double sign = std::signbit(p.w) ? -1.0 : 1.0;
    const HomVec4 u{sign * p.x / n, sign * p.y / n, sign * p.z / n, sign * p.w / n};
    entries.push_back({keyOf(u), body, true});
    if (u.w <= cell) entries.push_back({keyOf({-u.x, -u.y, -u.z, -u.w}), body, false});
  }
  // Within a cell the order does not matter: the contacts are sorted at the
  // end.
  sortByCell(entries, ~fine_mask_);
  // Laid out in key order, so that the sweep reads memory front to back.
  keys_.reserve(entries.size() + SENTINELS);
  owner_.reserve(entries.size());
  is_query_.reserve(entries.size());
  for (const Entry& e : entries) {
    keys_.push_back(e.key);
    owner_.push_back(e.body);
    is_query_.push_back(e.query ? 1 : 0);
  }
  keys_.insert(keys_.end(), SENTINELS, ~std::uint64_t{0});
}

// Four 16-bit digits (x highest): the cell index plus one, so that the
// neighbours below cell 0 and above the last cell still have a digit, and
// below it the position within the cell. Scaling by 2^fine_bits_ is exact, so
// the cell is the floor of `at` itself.
std::uint64_t BroadPhase::keyOf(HomVec4 u) const {
  const double fine = static_cast<double>(std::uint64_t{1} << fine_bits_);
  std::uint64_t key = 0;
  for (const double c : {u.x, u.y, u.z, u.w}) {
    const double at = std::clamp((c + 1.0) * per_cell_, 0.0, last_cell_);
    key = (key << DIGIT_BITS) | (static_cast<std::uint64_t>(at * fine) + (std::uint64_t{1} << fine_bits_));
  }
  return key;
}

// What to add to a key to reach the neighbour column with offsets (dx, dy)
// and the same z and w digits; -1 in a digit is a wrap-around that the other
// digits, all at least 1, absorb without borrowing.
std::array<std::uint64_t, BroadPhase::COLUMNS> BroadPhase::columnShifts() const {
  const auto digit = [](int d, int place) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(d)) << (DIGIT_BITS * place);
  };
  std::array<std::uint64_t, COLUMNS> shift{};
  std::size_t c = 0;
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) shift[c++] = (digit(dx, 3) + digit(dy, 2)) << fine_bits_;
  }
  return shift;
}

}  // namespace quor
