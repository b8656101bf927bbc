// The snapshot format's layout, one place for the writer, the reader and the
// digest (docs/snapshot-format.md is the same table in words). Every field is
// little-endian and fixed-width; there is no padding.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "quor/body.hpp"

namespace quor::snapshot {

inline constexpr char MAGIC[8] = {'Q', 'U', 'O', 'R', 'S', 'N', 'A', 'P'};
inline constexpr std::uint32_t FORMAT_VERSION = 1;

// Header offsets.
inline constexpr std::size_t AT_VERSION = 8;           // u32
inline constexpr std::size_t AT_LIBRARY_VERSION = 12;  // u16 major, minor, patch
inline constexpr std::size_t AT_MATH_MODE = 18;        // u8: 0 C library, 1 portable
inline constexpr std::size_t AT_RESERVED = 19;         // u8, 0
inline constexpr std::size_t AT_SETTINGS = 20;         // f64 G, damping, contact_threshold, last dt
inline constexpr std::size_t AT_COUNT = 52;            // u64
inline constexpr std::size_t HEADER_SIZE = 60;

// A body: position, velocity (4 f64 each), mass, restitution, friction,
// force_accum (4 f64), kind (u8), flags (u8).
inline constexpr std::size_t BODY_SIZE = 122;
inline constexpr std::size_t AT_KIND = 120;
inline constexpr std::size_t AT_FLAGS = 121;
inline constexpr std::uint8_t FLAG_ACTIVE = 1;
inline constexpr std::uint8_t FLAG_ATTRACTS = 2;

inline constexpr std::size_t CHECKSUM_SIZE = 8;  // XXH3-64 of every byte before it

/// Stores v little-endian at p.
template <class T>
void store(std::uint8_t* p, T v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, sizeof v);
  } else {
    std::uint64_t u = 0;
    if constexpr (sizeof v == 8)
      u = std::bit_cast<std::uint64_t>(v);
    else
      u = static_cast<std::uint64_t>(v);
    for (std::size_t k = 0; k < sizeof v; ++k, u >>= 8) p[k] = static_cast<std::uint8_t>(u);
  }
}

/// The T stored little-endian at p.
template <class T>
T load(const std::uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
  } else {
    std::uint64_t u = 0;
    for (std::size_t k = sizeof(T); k-- > 0;) u = (u << 8) | p[k];
    if constexpr (sizeof(T) == 8)
      return std::bit_cast<T>(u);
    else
      return static_cast<T>(u);
  }
}

/// The one quiet NaN every NaN stands for in a digest.
inline double canonical(double x) { return x != x ? std::bit_cast<double>(std::uint64_t{0x7ff8000000000000}) : x; }

/// Writes one body's record; with Canonical, each NaN as canonical(NaN).
template <bool Canonical = false>
void storeBody(std::uint8_t* p, const QuorBody& b, bool attracts) {
  const auto f = [&p](double x) {
    store(p, Canonical ? canonical(x) : x);
    p += 8;
  };
  const auto v = [&f](HomVec4 u) {
    f(u.x);
    f(u.y);
    f(u.z);
    f(u.w);
  };
  v(b.position);
  v(b.velocity);
  f(b.mass);
  f(b.restitution);
  f(b.friction);
  v(b.force_accum);
  p[0] = static_cast<std::uint8_t>(b.body_type);
  p[1] = static_cast<std::uint8_t>((b.active ? FLAG_ACTIVE : 0) | (attracts ? FLAG_ATTRACTS : 0));
}

}  // namespace quor::snapshot
