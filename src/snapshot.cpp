// One writer and one reader of the snapshot format, side by side, so that the
// two cannot drift. The reader checks every length against what remains before
// it reads, builds the world aside, and swaps it in only when it is whole.
#include "quor/snapshot.hpp"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <utility>

#include "quor/version.hpp"
#include "snapshot_format.hpp"
#include "xxhash_inline.hpp"

namespace quor {

namespace detail {

// The arrays of a world, filled at once: adding bodies one by one would
// rebuild the attractor list at every attractor.
struct WorldAccess {
  // Fills attractors_ from attracts in index order before attracts is moved from; reversing the
  // steps would leave the list empty. Any previous contents of the world's three arrays are
  // replaced.
  static void fill(QuorWorld& world, std::vector<QuorBody> bodies, std::vector<std::uint8_t> attracts) {
    world.attractors_.clear();
    for (std::size_t k = 0; k < attracts.size(); ++k) {
      if (attracts[k] != 0) world.attractors_.push_back(static_cast<std::uint32_t>(k));
    }
    world.bodies_ = std::move(bodies);
    world.attracts_ = std::move(attracts);
  }
};

}  // namespace detail

namespace {

using namespace snapshot;

#if QUOR_PORTABLE_MATH
// Written to the header's math-mode byte; the reader rejects any value above 1.
constexpr std::uint8_t MATH_MODE = 1;
#else
constexpr std::uint8_t MATH_MODE = 0;
#endif

// Formats into a 160-byte buffer, so longer messages are cut short. The attribute lets the
// compiler check the arguments against the format string (argument 2), with the variable arguments
// starting at position 3.
[[gnu::format(printf, 2, 3)]] SnapshotError fault(std::uint64_t offset, const char* format, ...) {
  char text[160];
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return {text, offset};
}

}  // namespace

// Prefixes the problem with its offset, e.g. offset 52 gives "byte 52: body count ...".
std::string SnapshotError::message() const {
  if (ok()) return "ok";
  char where[32];
  std::snprintf(where, sizeof where, "byte %" PRIu64 ": ", offset);
  // Appended, not where + problem: that operator+ would be instantiated,
  // and exported, outside the library's namespace.
  std::string text = where;
  text += problem;
  return text;
}

// The buffer is sized once. For 2 bodies that is 60 + 2·122 + 8 = 312 bytes, and the checksum of
// bytes 0..303 lands at 304.
std::vector<std::uint8_t> saveSnapshot(const QuorWorld& world) {
  const std::span<const QuorBody> bodies = world.bodies();
  std::vector<std::uint8_t> out(HEADER_SIZE + BODY_SIZE * bodies.size() + CHECKSUM_SIZE);
  std::uint8_t* p = out.data();
  std::memcpy(p, MAGIC, sizeof MAGIC);
  store(p + AT_VERSION, FORMAT_VERSION);
  store(p + AT_LIBRARY_VERSION, std::uint16_t{QUOR_VERSION_MAJOR});
  store(p + AT_LIBRARY_VERSION + 2, std::uint16_t{QUOR_VERSION_MINOR});
  store(p + AT_LIBRARY_VERSION + 4, std::uint16_t{QUOR_VERSION_PATCH});
  p[AT_MATH_MODE] = MATH_MODE;
  p[AT_RESERVED] = 0;
  const WorldSettings& s = world.settings();
  store(p + AT_SETTINGS, s.G);
  store(p + AT_SETTINGS + 8, s.damping);
  store(p + AT_SETTINGS + 16, s.contact_threshold);
  store(p + AT_SETTINGS + 24, world.lastStepSize());
  store(p + AT_COUNT, std::uint64_t{bodies.size()});
  p += HEADER_SIZE;
  for (std::uint32_t i = 0; i < bodies.size(); ++i, p += BODY_SIZE) storeBody(p, bodies[i], world.attracts(BodyId{i}));
  store(p, std::uint64_t{XXH3_64bits(out.data(), out.size() - CHECKSUM_SIZE)});
  return out;
}

// Checks run cheapest first, and the checksum comes before the field checks. Bytes past end are
// allowed here; length reports where the snapshot stopped.
SnapshotError loadSnapshotPrefix(std::span<const std::uint8_t> bytes, QuorWorld& into, std::size_t& length) {
  const std::size_t size = bytes.size();
  const std::uint8_t* p = bytes.data();
  for (std::size_t k = 0; k < sizeof MAGIC; ++k) {
    // An input that is a proper prefix of the magic reports truncation at its size. Otherwise the
    // fault names the first wrong byte.
    if (k == size) return fault(size, "truncated inside the magic (8 bytes)");
    if (p[k] != static_cast<std::uint8_t>(MAGIC[k])) return fault(k, "not a quor snapshot: wrong magic");
  }
  if (size < AT_VERSION + 4) return fault(size, "truncated inside the format version");
  const auto version = load<std::uint32_t>(p + AT_VERSION);
  if (version > FORMAT_VERSION) {
    return fault(AT_VERSION, "format version %" PRIu32 " is newer than this library reads (%" PRIu32 ")", version,
                 FORMAT_VERSION);
  }
  // Catches the only version left after the check above: any value below FORMAT_VERSION, such as
  // 0.
  if (version != FORMAT_VERSION) return fault(AT_VERSION, "unknown format version %" PRIu32, version);
  if (size < HEADER_SIZE) return fault(size, "truncated inside the header (%zu bytes)", HEADER_SIZE);

  const auto count = load<std::uint64_t>(p + AT_COUNT);
  // The largest count for which HEADER_SIZE + BODY_SIZE·count + CHECKSUM_SIZE still fits a size_t.
  // Checking it first keeps end from wrapping around.
  constexpr std::uint64_t most = (std::numeric_limits<std::size_t>::max() - HEADER_SIZE - CHECKSUM_SIZE) / BODY_SIZE;
  if (count > most) return fault(AT_COUNT, "body count %" PRIu64 " would overflow the snapshot's length", count);
  const std::size_t end = HEADER_SIZE + BODY_SIZE * count + CHECKSUM_SIZE;
  if (size < end) {
    return fault(size, "truncated: the body count %" PRIu64 " (byte %zu) needs %zu bytes", count, AT_COUNT, end);
  }
  // The checksum is the last 8 bytes of the snapshot and covers every byte before them.
  const std::uint64_t stored = load<std::uint64_t>(p + end - CHECKSUM_SIZE);
  const std::uint64_t computed = XXH3_64bits(p, end - CHECKSUM_SIZE);
  if (stored != computed) {
    return fault(end - CHECKSUM_SIZE, "checksum %016" PRIx64 " does not match the content's %016" PRIx64, stored,
                 computed);
  }
  // Fields a correct writer never sets otherwise, under a good checksum.
  if (count > std::numeric_limits<std::uint32_t>::max()) {
    return fault(AT_COUNT, "body count %" PRIu64 " is beyond a world's ids", count);
  }
  if (p[AT_MATH_MODE] > 1) return fault(AT_MATH_MODE, "unknown math mode %u", unsigned{p[AT_MATH_MODE]});
  if (p[AT_RESERVED] != 0) return fault(AT_RESERVED, "reserved byte is %u, not 0", unsigned{p[AT_RESERVED]});

  // Built aside: a fault in any body returns and discards these vectors.
  std::vector<QuorBody> bodies(count);
  std::vector<std::uint8_t> attracts(count);
  const std::uint8_t* b = p + HEADER_SIZE;
  for (std::size_t i = 0; i < count; ++i, b += BODY_SIZE) {
    // f(k) reads the k-th f64 of the record. Indices 0..14 fill bytes 0..119, leaving kind at 120
    // and flags at 121.
    const auto f = [b](std::size_t k) { return load<double>(b + 8 * k); };
    QuorBody& body = bodies[i];
    body.position = {f(0), f(1), f(2), f(3)};
    body.velocity = {f(4), f(5), f(6), f(7)};
    body.mass = f(8);
    body.restitution = f(9);
    body.friction = f(10);
    body.force_accum = {f(11), f(12), f(13), f(14)};
    const std::size_t at = static_cast<std::size_t>(b - p);
    // Kinds 0..2 are cast to BodyType; any higher value is rejected, as are flag bits other than
    // the two known ones.
    if (b[AT_KIND] > 2) return fault(at + AT_KIND, "body %zu: unknown kind %u", i, unsigned{b[AT_KIND]});
    if ((b[AT_FLAGS] & ~(FLAG_ACTIVE | FLAG_ATTRACTS)) != 0) {
      return fault(at + AT_FLAGS, "body %zu: unknown flags 0x%02x", i, unsigned{b[AT_FLAGS]});
    }
    body.body_type = static_cast<QuorBody::BodyType>(b[AT_KIND]);
    body.active = (b[AT_FLAGS] & FLAG_ACTIVE) != 0;
    attracts[i] = (b[AT_FLAGS] & FLAG_ATTRACTS) != 0 ? 1 : 0;
  }

  QuorWorld world(
      {load<double>(p + AT_SETTINGS), load<double>(p + AT_SETTINGS + 8), load<double>(p + AT_SETTINGS + 16)});
  world.setLastStepSize(load<double>(p + AT_SETTINGS + 24));
  // Keeps the caller's thread count, which is not stored in the format.
  world.setThreads(into.threads());
  detail::WorldAccess::fill(world, std::move(bodies), std::move(attracts));
  // The only write to into, so a fault earlier leaves the caller's world as it was.
  into = std::move(world);
  length = end;
  return {};
}

// Unlike the prefix loader, this demands that the snapshot fill bytes exactly. A 312-byte snapshot
// followed by 4 more bytes faults at byte 312 with "4 bytes after".
SnapshotError loadSnapshot(std::span<const std::uint8_t> bytes, QuorWorld& into) {
  QuorWorld loaded;
  std::size_t length = 0;
  SnapshotError error = loadSnapshotPrefix(bytes, loaded, length);
  if (!error.ok()) return error;
  if (length != bytes.size()) {
    return fault(length, "%zu bytes after the snapshot's end", bytes.size() - length);
  }
  // The prefix loader copied the thread count of the default-built loaded world. This line
  // restores the caller's count before the swap.
  loaded.setThreads(into.threads());
  into = std::move(loaded);
  return {};
}

}  // namespace quor
