// The snapshot format and the digest: a loaded world continues bit for bit;
// any damage to the bytes is an error naming what and where, and leaves the
// caller's world as it was; the digest sees every field but a NaN's bits.
#include "quor/snapshot.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "snapshot_support.hpp"
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace quor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The checksum of the last 8 bytes made right again, so that the fields behind
// it are what a test damages.
void reseal(Bytes& bytes) {
  // XXH3 runs over every byte but the trailing 8 and is stored low byte first in those 8. Without
  // resealing, a damaged field would only be reported as a checksum fault, never reaching the
  // field checks.
  const std::uint64_t sum = XXH3_64bits(bytes.data(), bytes.size() - 8);
  for (int k = 0; k < 8; ++k) bytes[bytes.size() - 8 + k] = static_cast<std::uint8_t>(sum >> (8 * k));
}

// Saving after 0 steps covers a world that has never stepped, whose last step size is still the
// 0.0125 set in oddWorld; 1 and 7 steps cover worlds that have. Running with 1 to 3 threads checks
// that the loaded world steps identically at any thread count.
TEST(Snapshot, ALoadedWorldContinuesBitForBit) {
  for (const int k : {0, 1, 7}) {
    for (const int threads : {1, 2, 3}) {
      SCOPED_TRACE(::testing::Message() << k << " steps before saving, " << threads << " threads");
      QuorWorld original = test::oddWorld();
      for (int s = 0; s < k; ++s) original.step(0.01);
      EXPECT_EQ(original.lastStepSize(), k == 0 ? 0.0125 : 0.01);  // a step records its dt
      QuorWorld loaded;
      loaded.setThreads(threads);
      // The thread count set before loading is left as it was by the load, as the next check
      // shows.
      ASSERT_EQ(loadSnapshot(saveSnapshot(original), loaded).message(), "ok");
      EXPECT_EQ(loaded.threads(), threads);
      EXPECT_EQ(saveSnapshot(loaded), saveSnapshot(original));
      for (int s = 0; s < 20; ++s) {
        original.step(0.01);
        loaded.step(0.01);
      }
      // After 20 more steps of 0.01 in each world, equal bytes mean every stored field stayed
      // bitwise equal. Contacts are compared only by count, since the byte layout has no room for
      // them.
      EXPECT_EQ(saveSnapshot(loaded), saveSnapshot(original));
      ASSERT_EQ(loaded.contacts().size(), original.contacts().size());
    }
  }
}

TEST(Snapshot, KeepsEveryFieldsBitsAndTheAttractorMarks) {
  const QuorWorld original = test::oddWorld();
  const Bytes bytes = saveSnapshot(original);
  // The layout is a 60-byte header, 122 bytes per body and an 8-byte trailing checksum, so the 11
  // bodies of oddWorld give 68 + 1342 = 1410 bytes.
  EXPECT_EQ(bytes.size(), 68u + 122u * original.size());
  QuorWorld loaded;
  ASSERT_TRUE(loadSnapshot(bytes, loaded).ok());
  ASSERT_EQ(loaded.size(), original.size());
  // Body 4 is the odd body and body 3 the inactive one whose force has -0 in y. Their NaN payload,
  // signs of zero and subnormal must all come back exactly.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(loaded.bodies()[4].restitution), 0xfff8000000001234u);
  EXPECT_TRUE(std::signbit(loaded.bodies()[4].velocity.x));
  EXPECT_TRUE(std::signbit(loaded.bodies()[3].force_accum.y));
  EXPECT_EQ(loaded.bodies()[4].force_accum.x, std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(loaded.lastStepSize(), 0.0125);
  EXPECT_EQ(loaded.settings().damping, 0.05);
  for (std::uint32_t i = 0; i < original.size(); ++i) {
    EXPECT_EQ(loaded.attracts(BodyId{i}), original.attracts(BodyId{i})) << "body " << i;
    EXPECT_EQ(loaded.bodies()[i].body_type, original.bodies()[i].body_type) << "body " << i;
    EXPECT_EQ(loaded.bodies()[i].active, original.bodies()[i].active) << "body " << i;
  }
}

// With one body the file is 60 + 122 + 8 = 190 bytes. Doubles are stored low byte first, so the
// last of each 8 bytes holds the sign and the top exponent bits.
TEST(Snapshot, TheLayoutIsLittleEndianAsDocumented) {
  QuorWorld world({.G = 1.0, .damping = 0.0, .contact_threshold = 0.0});
  world.add(QuorBody::init({0, 0, 0, 1}, {0.5, 0, 0, 0}, 2.0), true);
  const Bytes b = saveSnapshot(world);
  ASSERT_EQ(b.size(), 190u);
  EXPECT_EQ(std::memcmp(b.data(), "QUORSNAP", 8), 0);
  EXPECT_EQ(b[8], 1);               // format version 1, u32
  EXPECT_EQ(b[20 + 7], 0x3f);       // G = 1.0: 0x3ff0000000000000, high byte last
  // The body count is a u64 at bytes 52 to 59. Body 0 starts at byte 60, with position at +0,
  // velocity at +32, mass at +64, kind at +120 and flags at +121.
  EXPECT_EQ(b[52], 1);              // one body
  EXPECT_EQ(b[60 + 24 + 7], 0x3f);  // position.w = 1.0
  EXPECT_EQ(b[60 + 32 + 7], 0x3f);  // velocity.x = 0.5: 0x3fe0000000000000
  EXPECT_EQ(b[60 + 32 + 6], 0xe0);
  EXPECT_EQ(b[60 + 64 + 7], 0x40);  // mass 2.0
  EXPECT_EQ(b[60 + 120], 1);        // dynamic
  EXPECT_EQ(b[60 + 121], 3);        // active, attracts
}

// Every way a file can be damaged, and where the loader says the fault lies.
TEST(Snapshot, DamagedBytesAreErrorsWithTheirOffset) {
  const Bytes good = saveSnapshot(test::oddWorld());
  const std::size_t end = good.size();
  struct Case {
    const char* what;
    void (*damage)(Bytes&);
    // This is the offset the error must report: the damaged byte itself, or for a length fault,
    // where the data ran out or stopped matching.
    std::uint64_t offset;
    const char* problem;
  };
  // With 11 bodies the good file is 1410 bytes. Setting byte 59 adds 2^63 to the count, giving
  // 2^63 + 11. A count of 12 needs 68 + 122 * 12 = 1532 bytes and runs out at 1410. A count of 10
  // ends the body records at 60 + 1220 = 1280. A flipped bit is caught at the checksum, at 1410 -
  // 8 = 1402.
  const Case cases[] = {
      {"wrong magic", [](Bytes& b) { b[2] = 'X'; }, 2, "not a quor snapshot: wrong magic"},
      {"newer version", [](Bytes& b) { b[8] = 2; }, 8, "format version 2 is newer than this library reads (1)"},
      {"version 0", [](Bytes& b) { b[8] = 0; }, 8, "unknown format version 0"},
      {"count that overflows", [](Bytes& b) { b[59] = 0x80; }, 52, "body count 9223372036854775819 would overflow"},
      {"count too large", [](Bytes& b) { b[52] = 12; }, 1410,
       "truncated: the body count 12 (byte 52) needs 1532 bytes"},
      {"count too small", [](Bytes& b) { b[52] = 10; }, 1280, "does not match the content's"},
      {"flipped bit", [](Bytes& b) { b[100] ^= 4; }, 1402, "checksum"},
      {"unknown kind",
       [](Bytes& b) {
         // Body 2 is the kinematic body; its kind byte sits at 60 + 244 + 120 = 424.
         b[60 + 2 * 122 + 120] = 3;
         reseal(b);
       },
       60 + 2 * 122 + 120, "body 2: unknown kind 3"},
      {"unknown flag",
       [](Bytes& b) {
         // Body 0's flags byte is 0x02, so setting bit 3 gives the reported 0x0a.
         b[60 + 121] |= 8;
         reseal(b);
       },
       60 + 121, "body 0: unknown flags 0x0a"},
      {"math mode",
       [](Bytes& b) {
         // Byte 18 is the math mode and byte 19 a reserved byte that must be 0.
         b[18] = 7;
         reseal(b);
       },
       18, "unknown math mode 7"},
      {"reserved byte",
       [](Bytes& b) {
         b[19] = 1;
         reseal(b);
       },
       19, "reserved byte is 1, not 0"},
      {"trailing byte", [](Bytes& b) { b.push_back(0); }, end, "1 bytes after the snapshot's end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = good;
    c.damage(bytes);
    // The target world has stepped once, so it differs from the world in the good bytes, and any
    // partial overwrite would show in the comparison at the end.
    QuorWorld world = test::oddWorld();
    world.step(0.01);
    const Bytes before = saveSnapshot(world);
    const SnapshotError error = loadSnapshot(bytes, world);
    EXPECT_FALSE(error.ok());
    EXPECT_EQ(error.offset, c.offset) << error.message();
    EXPECT_NE(error.problem.find(c.problem), std::string::npos) << error.message();
    // Each message must stay on a single line.
    EXPECT_EQ(error.message().find('\n'), std::string::npos);
    EXPECT_EQ(saveSnapshot(world), before);
  }
}

// Exhaustively on a small snapshot: every truncation and every single-bit flip
// is refused, and the world it was to replace keeps its state.
TEST(Snapshot, EveryTruncationAndEveryFlippedBitIsRefused) {
  // Two bodies give 68 + 244 = 312 bytes, so the loops below try 312 truncations and 2496 bit
  // flips.
  QuorWorld small({.G = 1e-3, .damping = 0.0, .contact_threshold = 0.03});
  small.add(QuorBody::static_({0, 0, 0, 1}), true);
  small.add(QuorBody::init({0.48, 0, 0, 0.88}, {0, 0.15, 0, 0}, 0.1));
  const Bytes good = saveSnapshot(small);
  QuorWorld world = test::oddWorld();
  const Bytes before = saveSnapshot(world);
  for (std::size_t n = 0; n < good.size(); ++n) {
    // Every prefix shorter than the whole file, the empty one included, must fail with an offset
    // no later than the bytes it was given.
    const SnapshotError e = loadSnapshot(std::span(good).first(n), world);
    ASSERT_FALSE(e.ok()) << "truncated to " << n << " bytes";
    ASSERT_LE(e.offset, n) << e.message();
  }
  for (std::size_t bit = 0; bit < 8 * good.size(); ++bit) {
    Bytes bytes = good;
    // This flips bit (bit % 8) of byte (bit / 8), and each of the 2496 flips must be refused.
    bytes[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    ASSERT_FALSE(loadSnapshot(bytes, world).ok()) << "bit " << bit;
  }
  // All of those failed loads went into this one world, which must still save to its original
  // bytes.
  EXPECT_EQ(saveSnapshot(world), before);
}

TEST(WorldDigest, SeesEveryFieldButNotANaNsBits) {
  const QuorWorld base = test::oddWorld();
  const WorldDigest digest = worldDigest(base);
  // Thirty-two lowercase hex digits make 128 bits.
  EXPECT_EQ(digest.hex().size(), 32u);
  EXPECT_EQ(digest.hex().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(worldDigest(base), digest);

  struct Change {
    const char* what;
    void (*apply)(QuorWorld&);
  };
  // Each change alters one field of a fresh oddWorld. nextafter moves G by a single ulp, and
  // setting body 4's velocity.x from -0 to +0 changes only its sign bit; the digest must see both.
  // Bodies 1, 2 and 3 are the dynamic, kinematic and inactive bodies, and bodies 5 onward come
  // from the loop.
  const Change changes[] = {
      {"G", [](QuorWorld& w) { w.settings().G = std::nextafter(0.02, 1.0); }},
      {"damping", [](QuorWorld& w) { w.settings().damping = 0.0; }},
      {"contact threshold", [](QuorWorld& w) { w.settings().contact_threshold = 0.1; }},
      {"last step size", [](QuorWorld& w) { w.setLastStepSize(0.01); }},
      {"a position", [](QuorWorld& w) { w.body(BodyId{1}).position.z = 1e-300; }},
      {"a signed zero", [](QuorWorld& w) { w.body(BodyId{4}).velocity.x = 0.0; }},
      {"a velocity", [](QuorWorld& w) { w.body(BodyId{5}).velocity.w = 0.25; }},
      {"a mass", [](QuorWorld& w) { w.body(BodyId{0}).mass = 0.25; }},
      {"restitution", [](QuorWorld& w) { w.body(BodyId{6}).restitution = 0.0; }},
      {"friction", [](QuorWorld& w) { w.body(BodyId{6}).friction = 0.0; }},
      {"an accumulated force",
       [](QuorWorld& w) {
         w.body(BodyId{7}).applyForce({0, 0, 0, 1});
       }},
      {"a kind", [](QuorWorld& w) { w.body(BodyId{2}).body_type = QuorBody::BodyType::static_; }},
      {"active", [](QuorWorld& w) { w.body(BodyId{3}).active = true; }},
      {"an attractor mark", [](QuorWorld& w) { w.setAttracts(BodyId{8}, true); }},
      {"a body more",
       [](QuorWorld& w) {
         w.add(QuorBody::static_({0, 0, 0, 1}));
       }},
  };
  for (const Change& c : changes) {
    QuorWorld changed = test::oddWorld();
    c.apply(changed);
    EXPECT_NE(worldDigest(changed), digest) << c.what;
  }

  // Another NaN in the same place: another sign, another payload.
  QuorWorld nan = test::oddWorld();
  // Body 4's NaN had its sign bit set; this one has it clear and a different payload. The digest
  // stays the same, so all NaNs count as one value.
  nan.body(BodyId{4}).restitution = std::bit_cast<double>(std::uint64_t{0x7ff0000000000001});
  EXPECT_EQ(worldDigest(nan), digest);
  // Threads and contacts are not state.
  QuorWorld stepped = test::oddWorld(), other = test::oddWorld();
  stepped.setThreads(3);
  stepped.step(0.01);
  other.step(0.01);
  // Three threads against an untouched world, each stepped once: equal digests show that the
  // thread count and the contacts found leave no mark.
  EXPECT_EQ(worldDigest(stepped), worldDigest(other));
}

}  // namespace
}  // namespace quor
