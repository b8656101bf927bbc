#include "case_run.hpp"

#include <optional>

#include "platform/error_trace.hpp"
#include "testing.hpp"

namespace quor::runner {
namespace {
std::optional<platform::CheckingAllocator> allocator_instance;
}

platform::CheckingAllocator& caseAllocator() {
  if (!allocator_instance) allocator_instance.emplace();
  return *allocator_instance;
}

void resetCaseAllocator() { allocator_instance.emplace(); }

Status callCase(const TestFn& test) {
  platform::ErrorTrace& trace = platform::currentErrorTrace();
  trace.clear();
  const Status result = test.func();
  // Only a failure's trace is written out, and it belongs to that case
  // alone: a later fatal stop outside any case must not show it as its own.
  if (!result.failed() || result.error() == testing::SkipCase) trace.clear();
  return result;
}

void writeCaseErrorTrace(platform::StderrLock& out) {
  platform::ErrorTrace& trace = platform::currentErrorTrace();
  platform::writeErrorTrace(out, trace);
  trace.clear();
}

bool finishCaseAllocator() { return caseAllocator().deinit() == platform::CheckingAllocator::Check::leak; }

}  // namespace quor::runner
