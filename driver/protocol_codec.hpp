// The client's side of the driver protocol: the requests it sends, and the
// answers it accepts. Every answer is judged by its header before its body is
// awaited, so a garbage length can neither stall the client nor make it
// buffer gigabytes; every body is checked field by field.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "server.hpp"

namespace quor::driver {

using Bytes = std::vector<std::uint8_t>;

/// A fixed-size array: built for every case, so kept off the heap.
std::array<std::uint8_t, 12> runTestRequest(std::uint32_t index);
Bytes queryMetadataRequest();
Bytes exitRequest();

/// The answer the client waits for: its tag and the body lengths allowed.
struct Expected {
  runner::RunnerTag tag;
  std::uint32_t min_len;
  std::uint32_t max_len;
};

inline constexpr Expected version_answer{runner::RunnerTag::version, 0, 256};
inline constexpr Expected metadata_answer{runner::RunnerTag::test_metadata, 8, 64u << 20};
inline constexpr Expected results_answer{runner::RunnerTag::test_results, 8, 8};

enum class Framing : std::uint8_t {
  incomplete,  ///< more bytes must arrive
  complete,    ///< `body` holds the message's body; it left the buffer
  malformed,   ///< `error` says why; the buffer is left as it was
};

struct Framed {
  Framing state = Framing::incomplete;
  Bytes body;
  std::string error;
};

/// Takes the next message out of `buffer` when it is whole and is the
/// expected one.
Framed takeMessage(Bytes& buffer, Expected expected);

/// Empty when the version body is the one this client speaks, else the error.
std::string checkVersion(std::span<const std::uint8_t> body);

/// The registered names, in registry order, or the error.
struct Metadata {
  std::vector<std::string> names;
  std::string error;
};
Metadata decodeMetadata(std::span<const std::uint8_t> body);

/// The outcome flags of one run_test.
struct Flags {
  bool fail = false;
  bool skip = false;
  bool leak = false;
  std::uint32_t errors_logged = 0;
};
Flags unpackFlags(std::uint32_t flags);

/// The flags of a test_results body for `index`, or the error.
struct Results {
  Flags flags;
  std::string error;
};
Results decodeResults(std::span<const std::uint8_t> body, std::uint32_t index);

}  // namespace quor::driver
