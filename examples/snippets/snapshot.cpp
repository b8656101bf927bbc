// The example of quor/snapshot.hpp in the API reference.
#include "snippet.hpp"

//! [example]
#include "quor/snapshot.hpp"

static void example() {
  using namespace quor;
  QuorWorld world({.G = 1e-3});
  world.add(QuorBody::init(HomVec4::init(0.4794, 0, 0, 0.8776), HomVec4::init(0, 0.154, 0, 0), 0.1));
  world.step(0.01);
  const std::vector<std::uint8_t> bytes = saveSnapshot(world);  // or saveSnapshotFile(world, path)
  QuorWorld copy;
  if (const SnapshotError e = loadSnapshot(bytes, copy); !e.ok()) {
    std::printf("%s\n", e.message().c_str());  // "byte 52: ..." for damaged bytes
    return;
  }
  world.step(0.01);
  copy.step(0.01);  // goes on bit for bit as the original
  std::printf("same state: %d, digest %s\n", worldDigest(copy) == worldDigest(world), worldDigest(world).hex().c_str());
}
//! [example]
QUOR_SNIPPET(example)
