#include "quor/contacts.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <tuple>

#include "broad_phase.hpp"
#include "quor/panic.hpp"

namespace quor {
namespace {

// Pieces of work per thread: enough to balance the threads when some queries
// (wild bodies, all pairs) cost far more than others, and few enough that the
// binary searches with which each piece starts its sweep cost nothing.
constexpr std::size_t CHUNKS_PER_THREAD = 64;
constexpr std::size_t MIN_QUERIES_PER_CHUNK = 256;

}  // namespace

void checkThreadCount(int threads) {
  if (threads < 1) {
    char message[80];
    std::snprintf(message, sizeof message, "thread count %d: at least one thread is needed", threads);
    panic(message);
  }
}

std::vector<Contact> findContacts(std::span<const QuorBody> bodies, double threshold, int threads) {
  checkThreadCount(threads);
  if (bodies.size() > std::numeric_limits<std::uint32_t>::max()) panicOverflow();
  // fsDistance is never negative, so "d >= threshold" holds for every pair.
  if (threshold <= 0.0) return {};

  const BroadPhase broad(bodies, threshold);
  const std::size_t queries = broad.queryCount();
  const std::size_t wanted = CHUNKS_PER_THREAD * static_cast<std::size_t>(threads);
  const std::size_t per_chunk = std::max(MIN_QUERIES_PER_CHUNK, (queries + wanted - 1) / wanted);
  const std::size_t chunks = (queries + per_chunk - 1) / per_chunk;
  // One list per chunk, so no thread waits for another; the sort below makes
  // the order independent of who found what.
  std::vector<std::vector<Contact>> found(chunks);
#pragma omp parallel for num_threads(threads) if (threads > 1) schedule(dynamic)
  for (std::size_t c = 0; c < chunks; ++c) {
    std::vector<Contact>& out = found[c];
    const std::size_t end = std::min(queries, (c + 1) * per_chunk);
    broad.forEachCandidate(c * per_chunk, end, [&](std::uint32_t i, std::uint32_t j) {
      const CollisionResult result = checkCollision(bodies[i], bodies[j], threshold);
      if (result.collided) out.push_back({i, j, result});
    });
  }

  std::vector<Contact> contacts;
  std::size_t total = 0;
  for (const auto& part : found) total += part.size();
  contacts.reserve(total);
  for (const auto& part : found) contacts.insert(contacts.end(), part.begin(), part.end());
  const auto pair = [](const Contact& c) { return std::tie(c.a, c.b); };
  std::sort(contacts.begin(), contacts.end(), [&](const Contact& x, const Contact& y) { return pair(x) < pair(y); });
  // The broad phase may propose a pair through both signs of a position.
  const auto same = [&](const Contact& x, const Contact& y) { return pair(x) == pair(y); };
  contacts.erase(std::unique(contacts.begin(), contacts.end(), same), contacts.end());
  return contacts;
}

}  // namespace quor
