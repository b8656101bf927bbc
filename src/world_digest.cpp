// The digest of a world: XXH3-128 of the snapshot's state fields, NaNs made
// one, encoded a block of bodies at a time.
#include <array>
#include <cinttypes>
#include <cstdio>

#include "quor/snapshot.hpp"
#include "snapshot_format.hpp"
#include "xxhash_inline.hpp"

namespace quor {

std::string WorldDigest::hex() const {
  char text[33];
  std::snprintf(text, sizeof text, "%016" PRIx64 "%016" PRIx64, high, low);
  return text;
}

WorldDigest worldDigest(const QuorWorld& world) {
  using namespace snapshot;
  XXH3_state_t state;
  XXH3_INITSTATE(&state);
  XXH3_128bits_reset(&state);

  // The header's state: the settings, the last step size and the count.
  std::array<std::uint8_t, 40> head;
  const WorldSettings& s = world.settings();
  store(head.data(), canonical(s.G));
  store(head.data() + 8, canonical(s.damping));
  store(head.data() + 16, canonical(s.contact_threshold));
  store(head.data() + 24, canonical(world.lastStepSize()));
  store(head.data() + 32, std::uint64_t{world.size()});
  XXH3_128bits_update(&state, head.data(), head.size());

  constexpr std::size_t BLOCK = 256;
  std::array<std::uint8_t, BLOCK * BODY_SIZE> block;
  const std::span<const QuorBody> bodies = world.bodies();
  for (std::size_t first = 0; first < bodies.size(); first += BLOCK) {
    const std::size_t n = std::min(BLOCK, bodies.size() - first);
    for (std::size_t k = 0; k < n; ++k) {
      const auto id = static_cast<std::uint32_t>(first + k);
      storeBody<true>(block.data() + k * BODY_SIZE, bodies[id], world.attracts(BodyId{id}));
    }
    XXH3_128bits_update(&state, block.data(), n * BODY_SIZE);
  }
  const XXH128_hash_t h = XXH3_128bits_digest(&state);
  return {h.high64, h.low64};
}

}  // namespace quor
