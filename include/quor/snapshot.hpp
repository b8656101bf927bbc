/// @file
/// A world saved as bytes or as a file and loaded back, so that it continues
/// bit for bit as the original would; and a digest of a world's state that is
/// equal exactly when the states are, on every machine.
///
/// The format (docs/snapshot-format.md) is little-endian whatever the host:
/// a 60-byte header (magic, format version, the writer's library version and
/// math mode, the settings, the last step size, the body count), 122 bytes per
/// body, and an 8-byte checksum over everything before it. The thread count
/// and the contacts of the last step are not part of a world's state: the
/// next step finds the contacts again, and no result depends on the threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "quor/export.hpp"
#include "quor/world.hpp"

namespace quor {

/// The outcome of loading or saving: ok, or what is wrong and at which byte
/// of the snapshot (for a file that cannot be opened or written, the bytes
/// written or read before the failure).
struct QUOR_API SnapshotError {
  /// What is wrong, in a few words; empty when all went well.
  std::string problem;
  /// Where: the byte offset from the start of the snapshot.
  std::uint64_t offset = 0;

  /// Whether all went well.
  bool ok() const noexcept { return problem.empty(); }
  /// "ok", or one line: "byte 52: body count 9 needs 1166 bytes, the
  /// snapshot has 312".
  std::string message() const;
};

/// The snapshot's bytes: the world's settings, last step size, every body
/// with all its fields, and the attractor marks, in id order.
QUOR_API std::vector<std::uint8_t> saveSnapshot(const QuorWorld& world);

/// Replaces into's state by the snapshot's; into keeps its thread count and
/// has no contacts until its next step. The bytes must hold exactly one
/// snapshot. Any fault (truncation, a flipped bit, a wrong magic, a newer
/// format, a count that does not fit the length) is an error value, and into
/// is then untouched.
QUOR_API SnapshotError loadSnapshot(std::span<const std::uint8_t> bytes, QuorWorld& into);

/// As loadSnapshot, for the first snapshot of bytes, which may be followed
/// by others (a recording of several states, one after another); length is
/// set to its size in bytes when it loads.
QUOR_API SnapshotError loadSnapshotPrefix(std::span<const std::uint8_t> bytes, QuorWorld& into, std::size_t& length);

/// Writes the snapshot to path without ever losing the file already there: to
/// a new file in the same folder first, flushed to the disk, then renamed over
/// path, and the folder flushed. A missing or read-only folder or a full disk
/// is an error, and path keeps its old content.
QUOR_API SnapshotError saveSnapshotFile(const QuorWorld& world, const std::filesystem::path& path);

/// Writes any bytes to path as saveSnapshotFile does: path holds either its
/// old content or all of bytes, whatever fails.
QUOR_API SnapshotError replaceFile(std::span<const std::uint8_t> bytes, const std::filesystem::path& path);

/// Reads the whole file (a regular file) into bytes; bytes is untouched on
/// an error.
QUOR_API SnapshotError readFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes);

/// Reads the file and loads its snapshot as loadSnapshot does; into is
/// untouched on any error.
QUOR_API SnapshotError loadSnapshotFile(const std::filesystem::path& path, QuorWorld& into);

/// A 128-bit digest of a world's state.
struct QUOR_API WorldDigest {
  /// The first 64 bits of the XXH3-128 value (its high64).
  std::uint64_t high = 0;
  /// The last 64 bits (its low64).
  std::uint64_t low = 0;

  /// 32 lowercase hex digits, high half first.
  std::string hex() const;
  /// Equal digests: equal states.
  friend bool operator==(const WorldDigest&, const WorldDigest&) = default;
};

/// XXH3-128 of the state a snapshot holds (not the writer's library version
/// or math mode), with every NaN hashed as the one quiet NaN
/// 0x7ff8000000000000: the sign and payload of a NaN differ between CPUs and
/// compilers and carry no value. Every other double is hashed as its bits,
/// signed zeros included. Equal digests mean equal states, wherever computed.
QUOR_API WorldDigest worldDigest(const QuorWorld& world);

}  // namespace quor
