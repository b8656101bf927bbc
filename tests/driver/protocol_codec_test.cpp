// The client's codec: framing judged from the header, and every field of the
// metadata and results bodies checked.
#include "protocol_codec.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quor::driver {
namespace {

// Appends v as four bytes, low byte first; for example, 0x01020304 becomes 04 03 02 01, as the
// run_test request check at the end expects.
void put32(Bytes& out, std::uint32_t v) {
  for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// Frames a body behind an 8-byte header made of the tag and then the body's length, both written
// by put32.
Bytes message(std::uint32_t tag, const Bytes& body) {
  Bytes out;
  put32(out, tag);
  put32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Takes both leading lengths as arguments instead of deriving them, so a test can make them
// disagree with the offsets and string bytes. The layout is strings_len, tests_len, one name
// offset per case, one panic offset per case, then the string bytes.
Bytes metadataBody(std::uint32_t strings_len, std::uint32_t tests_len, std::vector<std::uint32_t> names,
                   std::vector<std::uint32_t> panics, const std::string& strings) {
  Bytes body;
  put32(body, strings_len);
  put32(body, tests_len);
  for (auto n : names) put32(body, n);
  for (auto p : panics) put32(body, p);
  body.insert(body.end(), strings.begin(), strings.end());
  return body;
}

// Thirteen bytes: the empty string at offset 0, "a.test.x" at offset 1 ending with its 0 byte at
// 9, and the two-byte UTF-8 "γ" at offset 10 ending at 12. So offset 13 is one past the end.
const std::string two_names = std::string(1, '\0') + "a.test.x" + '\0' + "γ" + '\0';

TEST(Framing, WaitsForTheWholeBodyAndLeavesTheNextMessage) {
  // A 16-byte message: the 8-byte header and an 8-byte results body holding index 1 and flags 0.
  Bytes buffer = message(4, {1, 0, 0, 0, 0, 0, 0, 0});
  const Bytes whole = buffer;
  // The extra byte stands for the start of the next message, which takeMessage must leave in the
  // buffer after removing the 16 bytes it framed.
  buffer.push_back(9);
  // Every prefix from 0 to 15 bytes, including the empty buffer and the bare header, must be
  // reported as incomplete rather than malformed.
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(takeMessage(part, results_answer).state, Framing::incomplete) << cut;
  }
  const Framed f = takeMessage(buffer, results_answer);
  ASSERT_EQ(f.state, Framing::complete);
  EXPECT_EQ(f.body, (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(buffer, Bytes{9});
}

// Each case supplies only the 8-byte header, so takeMessage must reject it from the tag and length
// alone. Only the prefix of the error is compared, which lets takeMessage append more detail after
// it.
TEST(Framing, JudgesTagAndLengthBeforeTheBodyArrives) {
  struct Case {
    std::uint32_t tag, len;
    Expected expected;
    const char* error;
  };
  for (const Case& c : {
           Case{3, 8, results_answer, "expected a test_results (tag 4), got test_metadata (tag 3) with 8 body bytes"},
           Case{4, 0xffffffff, results_answer, "test_results (tag 4) announces 4294967295 body bytes, expected 8"},
           Case{4, 7, results_answer, "test_results (tag 4) announces 7 body bytes, expected 8"},
           Case{0, 257, version_answer, "version message (tag 0) announces 257 body bytes, expected 0 to 256"},
           Case{0x6c6c6568, 0, version_answer, "expected a version message (tag 0), got tag 1819043176"},
       }) {
    Bytes header;
    put32(header, c.tag);
    put32(header, c.len);
    const Framed f = takeMessage(header, c.expected);
    EXPECT_EQ(f.state, Framing::malformed);
    EXPECT_EQ(f.error.substr(0, std::string(c.error).size()), c.error);
  }
}

TEST(Version, OnlyTheOneThisClientSpeaks) {
  const std::string ok = "0.13.0";
  EXPECT_EQ(checkVersion(Bytes(ok.begin(), ok.end())), "");
  // The newline and the quote must appear in the error as \x0a and \x22. The empty body checked
  // after it must also be refused.
  const std::string odd = "0.12\n\"";
  EXPECT_EQ(checkVersion(Bytes(odd.begin(), odd.end())),
            "version \"0.12\\x0a\\x22\" arrived, this client speaks \"0.13.0\"");
  EXPECT_NE(checkVersion({}), "");
}

TEST(Metadata, DecodesNamesInRegistryOrder) {
  // Name offsets 1 and 10 point into two_names, and panic offset 0 is the empty string. The second
  // call shows that all-zero lengths with no string bytes yield no names.
  const Metadata m = decodeMetadata(metadataBody(13, 2, {1, 10}, {0, 0}, two_names));
  EXPECT_EQ(m.error, "");
  EXPECT_EQ(m.names, (std::vector<std::string>{"a.test.x", "γ"}));
  EXPECT_EQ(decodeMetadata(metadataBody(0, 0, {}, {}, "")).names.size(), 0u);
}

TEST(Metadata, RejectsEveryInconsistency) {
  const std::string unterminated = std::string(1, '\0') + "abc";
  const std::string no_leading_zero = "xabc";
  for (const Bytes& body : {
           metadataBody(14, 2, {1, 10}, {0, 0}, two_names),   // lengths disagree
           metadataBody(13, 3, {1, 10}, {0, 0}, two_names),   // more cases than bytes
           metadataBody(13, 2, {1, 13}, {0, 0}, two_names),   // offset past the end
           metadataBody(13, 2, {0, 10}, {0, 0}, two_names),   // the empty string as a name
           metadataBody(13, 2, {1, 10}, {0, 99}, two_names),  // panic text outside
           metadataBody(4, 1, {1}, {0}, unterminated),        // name without its 0 byte
           metadataBody(4, 1, {1}, {0}, no_leading_zero),     // no empty string first
           metadataBody(0xffffffff, 0xffffffff, {}, {}, ""),  // sums that would wrap 32 bits
       }) {
    // Each body breaks one rule of the metadata layout, and every one of them must produce a
    // non-empty error.
    EXPECT_NE(decodeMetadata(body).error, "");
  }
}

TEST(Results, ChecksTheIndexAndUnpacksTheFlags) {
  Bytes body;
  put32(body, 7);
  // Bit 0 is fail and the value 4 is leak. The count of logged errors starts at bit 3, so 3u << 3
  // adds 24, giving a word of 29.
  put32(body, 1 | 4 | (3u << 3));
  const Results r = decodeResults(body, 7);
  EXPECT_EQ(r.error, "");
  EXPECT_TRUE(r.flags.fail);
  EXPECT_FALSE(r.flags.skip);
  EXPECT_TRUE(r.flags.leak);
  EXPECT_EQ(r.flags.errors_logged, 3u);
  EXPECT_EQ(decodeResults(body, 6).error, "test_results for case index 7, expected 6");
  // With all 32 bits set, the count is the top 29 bits: 0xffffffff >> 3 = 536870911.
  EXPECT_EQ(unpackFlags(0xffffffff).errors_logged, 536870911u);
  Bytes both;
  put32(both, 0);
  // Flags 3 set bit 0 (fail) together with bit 1, and decodeResults must reject that pair.
  put32(both, 3);
  EXPECT_NE(decodeResults(both, 0).error, "");
}

TEST(Requests, AreLittleEndianHeadersWithTheirBodies) {
  // A run_test request has tag 5 and length 4, followed by the index. The other two requests carry
  // tags 4 and 0 with no body.
  EXPECT_EQ(runTestRequest(0x01020304), (std::array<std::uint8_t, 12>{5, 0, 0, 0, 4, 0, 0, 0, 4, 3, 2, 1}));
  EXPECT_EQ(queryMetadataRequest(), (Bytes{4, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(exitRequest(), (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace quor::driver
