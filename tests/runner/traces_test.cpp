// Stack traces and error traces as text: each frame as "file:line" with its
// function, then the source line read back from the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

#include "captured_stderr.hpp"
#include "platform/error_trace.hpp"
#include "platform/stack_trace.hpp"

namespace quor::platform {
namespace {

using test::CapturedStderr;

// Skips line_index newlines, then returns the text up to the next newline, without it; for
// "a\nb\nc" and index 1, at becomes 2 and the result is "b".
std::string lineAfter(const std::string& text, std::size_t line_index) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < line_index; ++i) at = text.find('\n', at) + 1;
  return text.substr(at, text.find('\n', at) - at);
}

// Set by captureHere to the line of its captureStackTrace call, so tests can build the expected
// "file:line" prefix of the first frame.
int capture_line = 0;

// Kept out of line so it is a frame of its own: with skip 0 the first captured frame lies inside
// captureHere, at capture_line.
[[gnu::noinline]] std::size_t captureHere(std::span<std::uintptr_t> out, std::size_t skip) {
  // The + 1 points at the next line, so the two lines must stay adjacent.
  capture_line = __LINE__ + 1;
  const std::size_t n = captureStackTrace(out, skip);
  asm volatile("" ::: "memory");  // keeps the call from becoming a tail call
  return n;
}

TEST(StackTrace, FirstFrameIsTheCallerWithItsSourceLine) {
  std::uintptr_t frames[16];
  const std::size_t n = captureHere(frames, 0);
  // At least captureHere's frame and the test body's frame.
  ASSERT_GE(n, 2u);
  const std::string text = formatStackTrace({frames, n});
  const std::string head = std::string(__FILE__) + ":" + std::to_string(capture_line) + ": 0x";
  // rfind(head, 0) is 0 only when the text begins with head.
  EXPECT_EQ(text.rfind(head, 0), 0u) << text;
  EXPECT_NE(lineAfter(text, 0).find(" in quor::platform::(anonymous namespace)::captureHere(std::span<unsigned long"),
            std::string::npos)
      << text;
  // The second line of output is the source line read back from this file; editing the capture
  // line means editing this string.
  EXPECT_EQ(lineAfter(text, 1), "  const std::size_t n = captureStackTrace(out, skip);") << text;
}

TEST(StackTrace, SkipDropsFramesFromTheTop) {
  std::uintptr_t all[16];
  std::uintptr_t skipped[16];
  const std::size_t n_all = captureHere(all, 0);
  const std::size_t n_skipped = captureHere(skipped, 1);
  ASSERT_GE(n_all, 3u);
  // Skip 1 drops exactly one frame from the top and nothing else.
  ASSERT_EQ(n_skipped + 1, n_all);
  // Return addresses differ between the two calls of captureHere; from its
  // caller's caller on they are the same.
  for (std::size_t i = 1; i < n_skipped; ++i) EXPECT_EQ(skipped[i], all[i + 1]) << i;
}

TEST(StackTrace, StopsWhenTheSpanIsFull) {
  std::uintptr_t frames[2];
  // More frames exist than fit, so the count returned equals the span's size.
  EXPECT_EQ(captureHere(frames, 0), 2u);
}

// The fatal-signal handler writes through writeStackTrace; log messages use
// formatStackTrace. Both demangle.
TEST(StackTrace, WrittenAndFormattedTracesAreTheSameDemangledText) {
  std::uintptr_t frames[16];
  const std::size_t n = captureHere(frames, 0);
  ASSERT_GE(n, 1u);
  CapturedStderr err;
  {
    StderrLock out;
    writeStackTrace(out, {frames, n});
  }
  const std::string written = err.text();
  // Both paths must produce the same bytes for the same frames.
  EXPECT_EQ(written, formatStackTrace({frames, n}));
  EXPECT_NE(lineAfter(written, 0).find(" in quor::platform::(anonymous namespace)::captureHere("), std::string::npos)
      << written;
  // " in _Z" would be an Itanium mangled name left undemangled.
  EXPECT_EQ(written.find(" in _Z"), std::string::npos) << written;
}

TEST(StackTrace, UnknownAddressIsStillOneLine) {
  const std::uintptr_t frames[] = {0x10};
  EXPECT_EQ(formatStackTrace(frames), "???:?: 0x10 in ???\n");
}

// Appends the same return point points times; tests use it to fill or overfill the trace's slots.
ErrorTrace traceOf(std::size_t points) {
  ErrorTrace trace;
  for (std::size_t i = 0; i < points; ++i) trace.append(ReturnPoint::current());
  return trace;
}

// Captures what writeErrorTrace writes under the lock; the inner block releases the lock before
// the text is read.
std::string written(const ErrorTrace& trace) {
  CapturedStderr err;
  {
    StderrLock out;
    writeErrorTrace(out, trace);
  }
  return err.text();
}

TEST(ErrorTrace, FrameWithSourceLineAndCaret) {
  ErrorTrace trace;
  const ReturnPoint here = ReturnPoint::current();
  trace.append(here);
  // The caret line holds column - 1 spaces, then ^, so for column 36 the caret sits under the 36th
  // character.
  EXPECT_EQ(written(trace), std::string(__FILE__) + ":" + std::to_string(here.line) + ":" +
                                std::to_string(here.column) + ": in " + here.function + "\n" +
                                "  const ReturnPoint here = ReturnPoint::current();\n" +
                                std::string(here.column - 1, ' ') + "^\n");
}

TEST(ErrorTrace, EmptyTraceWritesNothing) { EXPECT_EQ(written(ErrorTrace{}), ""); }

TEST(ErrorTrace, PointsBeyondTheSlotsAreCounted) {
  // At exactly capacity no "not shown" note is written.
  const std::string full = written(traceOf(ErrorTrace::capacity));
  EXPECT_EQ(full.find("not shown"), std::string::npos);
  const std::string over = written(traceOf(ErrorTrace::capacity + 3));
  // Extra points leave the shown frames unchanged; only a count line follows, singular for 1.
  EXPECT_EQ(over.substr(0, full.size()), full);
  EXPECT_EQ(over.substr(full.size()), "(3 more return points not shown)\n");
  EXPECT_EQ(written(traceOf(ErrorTrace::capacity + 1)).substr(full.size()), "(1 more return point not shown)\n");
}

}  // namespace
}  // namespace quor::platform
