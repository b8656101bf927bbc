// Standard error's writes: bytes kept for the next write go out first, in the
// order of the calls, whoever writes next.
#include "platform/stderr.hpp"

#include <gtest/gtest.h>

#include <string>

#include "captured_stderr.hpp"

namespace quor::platform {
namespace {

TEST(Stderr, KeptBytesPrecedeTheNextWritesInCallOrder) {
  test::CapturedStderr err;
  writeStderrBeforeNext("OK\n");
  writeStderrBeforeNext("OK\n");
  {
    StderrLock out;  // as a log line, a panic or the fatal-signal handler writes
    out.write("[gpa] (err): leaked\n");
    out.write("more\n");
  }
  writeStderrBeforeNext("a text longer than the room kept\n");  // written at once
  writeStderrBeforeNext("OK\n");
  writeStderr("2/2 next...");
  EXPECT_EQ(err.text(), "OK\nOK\n[gpa] (err): leaked\nmore\na text longer than the room kept\nOK\n2/2 next...");
}

}  // namespace
}  // namespace quor::platform
