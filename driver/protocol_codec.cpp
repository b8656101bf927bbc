/*
 * Builds the client's requests and takes apart the server's answers in one little-endian framing:
 * a 32-bit tag, a 32-bit body length, then the body. takeMessage() checks tag and announced length
 * against an Expected before any body is awaited, then moves the whole message out of the buffer.
 * checkVersion(), decodeMetadata() and decodeResults() then check the body it returned, and every
 * failure comes back as text, with server bytes made printable by shown().
 */
#include "protocol_codec.hpp"

#include <algorithm>

namespace quor::driver {
namespace {

void putLe32(Bytes& out, std::uint32_t value) {
  // Least significant byte first: 0x01020304 is pushed as 04 03 02 01.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Needs at + 4 <= bytes.size(); every caller has checked the length before.
std::uint32_t getLe32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
         std::uint32_t{bytes[at + 3]} << 24;
}

Bytes request(runner::DriverTag tag, std::uint32_t bytes_len) {
  Bytes out;
  putLe32(out, static_cast<std::uint32_t>(tag));
  putLe32(out, bytes_len);
  return out;
}

std::string tagName(std::uint32_t tag) {
  switch (tag) {
    case 0:
      return "version message (tag 0)";
    case 3:
      return "test_metadata (tag 3)";
    case 4:
      return "test_results (tag 4)";
    default:
      return "tag " + std::to_string(tag);
  }
}

/// Text from a server, safe to print: printable ASCII kept, the rest as \xNN.
std::string shown(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  // At most 64 bytes are shown, with "..." when more arrived; quote and backslash are escaped too,
  // so the text can sit inside quotes: a newline shows as \x0a.
  for (const std::uint8_t b : bytes.first(std::min<std::size_t>(bytes.size(), 64))) {
    if (b >= 0x20 && b < 0x7f && b != '"' && b != '\\') {
      out += static_cast<char>(b);
    } else {
      out += "\\x";
      out += digits[b >> 4];
      out += digits[b & 15];
    }
  }
  if (bytes.size() > 64) out += "...";
  return out;
}

}  // namespace

std::array<std::uint8_t, 12> runTestRequest(std::uint32_t index) {
  const std::uint32_t words[3] = {static_cast<std::uint32_t>(runner::DriverTag::run_test), 4, index};
  std::array<std::uint8_t, 12> out{};
  // Byte i takes word i / 4 shifted right by 8 * (i % 4): byte 9 is the second-lowest byte of the
  // index.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(words[i / 4] >> (i % 4 * 8));
  return out;
}

Bytes queryMetadataRequest() { return request(runner::DriverTag::query_test_metadata, 0); }
Bytes exitRequest() { return request(runner::DriverTag::exit, 0); }

Framed takeMessage(Bytes& buffer, Expected expected) {
  Framed framed;
  // Too short for a header: incomplete, buffer untouched, so the next read appends to it.
  if (buffer.size() < runner::header_len) return framed;
  const std::uint32_t tag = getLe32(buffer, 0);
  const std::uint32_t bytes_len = getLe32(buffer, 4);
  const auto expected_tag = static_cast<std::uint32_t>(expected.tag);
  if (tag != expected_tag) {
    framed.state = Framing::malformed;
    framed.error = "expected a " + tagName(expected_tag) + ", got " + tagName(tag) + " with " +
                   std::to_string(bytes_len) + " body bytes";
    return framed;
  }
  // The announced length is judged before its body is waited for, so a huge length fails at once
  // instead of being buffered.
  if (bytes_len < expected.min_len || bytes_len > expected.max_len) {
    framed.state = Framing::malformed;
    framed.error = tagName(tag) + " announces " + std::to_string(bytes_len) + " body bytes, expected " +
                   (expected.min_len == expected.max_len
                        ? std::to_string(expected.min_len)
                        : std::to_string(expected.min_len) + " to " + std::to_string(expected.max_len));
    return framed;
  }
  // Header fine but body not all here: incomplete, and the header is read again next time.
  if (buffer.size() - runner::header_len < bytes_len) return framed;
  const auto body_begin = buffer.begin() + runner::header_len;
  framed.body.assign(body_begin, body_begin + bytes_len);
  // Only this message leaves the buffer; any bytes after it stay for the caller to judge.
  buffer.erase(buffer.begin(), body_begin + bytes_len);
  framed.state = Framing::complete;
  return framed;
}

std::string checkVersion(std::span<const std::uint8_t> body) {
  const std::string_view want = runner::server_version;
  if (std::equal(body.begin(), body.end(), want.begin(), want.end())) return {};
  return "version \"" + shown(body) + "\" arrived, this client speaks \"" + std::string(want) + "\"";
}

Metadata decodeMetadata(std::span<const std::uint8_t> body) {
  Metadata meta;
  // Widened to 64 bits so the sum cannot wrap: 2 cases and 10 string bytes want 8 + 16 + 10 = 34,
  // and the body must be exactly that long.
  const std::uint64_t strings_len = getLe32(body, 0);
  const std::uint64_t tests_len = getLe32(body, 4);
  const std::uint64_t want = 8 + 8 * tests_len + strings_len;
  if (want != body.size()) {
    meta.error = "test_metadata of " + std::to_string(body.size()) + " body bytes declares " +
                 std::to_string(tests_len) + " cases and " + std::to_string(strings_len) +
                 " string bytes, which take " + std::to_string(want);
    return meta;
  }
  const std::span<const std::uint8_t> strings = body.subspan(8 + 8 * tests_len);
  // Offset 0 holds the empty string, which is why an entry whose offset is 0 is refused below.
  if (tests_len > 0 && (strings.empty() || strings[0] != 0)) {
    meta.error = "test_metadata string bytes do not start with the empty string";
    return meta;
  }
  for (std::size_t i = 0; i < tests_len; ++i) {
    const std::uint32_t at = getLe32(body, 8 + 4 * i);
    const std::uint32_t panic_at = getLe32(body, 8 + 4 * tests_len + 4 * i);
    // A name runs from its offset to the next NUL; an offset past the end, or no NUL before the
    // end, fails.
    const auto end = at < strings.size() ? std::find(strings.begin() + at, strings.end(), 0) : strings.end();
    // The panic offset is only range-checked; its string is not read here.
    if (at == 0 || end == strings.end() || panic_at >= std::max<std::size_t>(strings.size(), 1)) {
      meta.error = "test_metadata entry " + std::to_string(i) + " points outside its string bytes";
      return meta;
    }
    meta.names.emplace_back(strings.begin() + at, end);
  }
  return meta;
}

Flags unpackFlags(std::uint32_t flags) {
  // Bit 0 fail, bit 1 skip, bit 2 leak, the remaining bits the error count: 0x19 is fail with 3
  // errors logged.
  return {.fail = (flags & 1) != 0, .skip = (flags & 2) != 0, .leak = (flags & 4) != 0, .errors_logged = flags >> 3};
}

Results decodeResults(std::span<const std::uint8_t> body, std::uint32_t index) {
  Results results;
  const std::uint32_t got = getLe32(body, 0);
  if (got != index) {
    results.error = "test_results for case index " + std::to_string(got) + ", expected " + std::to_string(index);
    return results;
  }
  results.flags = unpackFlags(getLe32(body, 4));
  // The flags stay filled in alongside the error.
  if (results.flags.fail && results.flags.skip) results.error = "test_results flags both fail and skip";
  return results;
}

}  // namespace quor::driver
