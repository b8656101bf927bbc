// Arbitrary bytes through the snapshot loader.
//
// Input layout: byte 0 says whether to make the checksum at the end right
// before loading (odd: yes), so that the fuzzer reaches the fields behind
// it; the rest is the snapshot. Besides the sanitizers, every run checks
// that a refused snapshot leaves the world as it was, with a one-line message
// whose offset lies within the bytes, and that an accepted one saves back to
// the same state.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "quor/snapshot.hpp"

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  if ((data[0] & 1) != 0 && bytes.size() >= 8) {
    const std::uint64_t sum = XXH3_64bits(bytes.data(), bytes.size() - 8);
    for (int k = 0; k < 8; ++k) bytes[bytes.size() - 8 + k] = static_cast<std::uint8_t>(sum >> (8 * k));
  }

  quor::QuorWorld world({.G = 0.5, .damping = 0.1, .contact_threshold = 0.2});
  world.add(quor::QuorBody::init({0, 0, 0, 1}, {0.1, 0, 0, 0}, 1.0), true);
  world.setThreads(2);
  const std::vector<std::uint8_t> before = quor::saveSnapshot(world);

  const quor::SnapshotError error = quor::loadSnapshot(bytes, world);
  if (!error.ok()) {
    require(quor::saveSnapshot(world) == before);
    require(world.threads() == 2);
    require(error.offset <= bytes.size());
    require(error.message().find('\n') == std::string::npos);
    return 0;
  }
  require(world.threads() == 2);
  // The state saved again: the same bytes from the settings on (the header's
  // library version and math mode are the saver's).
  const std::vector<std::uint8_t> again = quor::saveSnapshot(world);
  require(again.size() == bytes.size());
  require(std::equal(again.begin() + 20, again.end() - 8, bytes.begin() + 20));
  quor::QuorWorld reloaded;
  require(quor::loadSnapshot(again, reloaded).ok());
  require(quor::worldDigest(reloaded) == quor::worldDigest(world));
  return 0;
}
