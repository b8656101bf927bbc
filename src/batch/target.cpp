// Which kernels the batch operations run: the widest this CPU supports,
// chosen once at the first call, or the one a test forced.
#include "target.hpp"

#include <atomic>
#include <cstdio>

#include "quor/batch.hpp"
#include "quor/panic.hpp"

namespace quor {
namespace {

BatchTarget widest() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx2") ? BatchTarget::avx2 : BatchTarget::sse2;
#elif defined(__aarch64__)
  return BatchTarget::neon;
#else
  return BatchTarget::scalar;
#endif
}

const batch::KernelTable& tableOf(BatchTarget target) {
  switch (target) {
#if defined(__x86_64__)
    case BatchTarget::sse2:
      return batch::sse2Kernels();
    case BatchTarget::avx2:
      return batch::avx2Kernels();
#endif
#if defined(__aarch64__)
    case BatchTarget::neon:
      return batch::neonKernels();
#endif
    default:
      return batch::scalarKernels();
  }
}

// -1 until the first call chooses. Relaxed is enough: a call racing with
// setBatchTarget runs either target, with the same bits.
std::atomic<int> chosen{-1};

}  // namespace

bool batchTargetSupported(BatchTarget target) {
  switch (target) {
    case BatchTarget::scalar:
      return true;
#if defined(__x86_64__)
    case BatchTarget::sse2:
      return true;
    case BatchTarget::avx2:
      return __builtin_cpu_supports("avx2");
#endif
#if defined(__aarch64__)
    case BatchTarget::neon:
      return true;
#endif
    default:
      return false;
  }
}

const char* batchTargetName(BatchTarget target) {
  switch (target) {
    case BatchTarget::scalar:
      return "scalar";
    case BatchTarget::sse2:
      return "sse2";
    case BatchTarget::avx2:
      return "avx2";
    case BatchTarget::neon:
      return "neon";
  }
  return "unknown";
}

void setBatchTarget(BatchTarget target) {
  if (!batchTargetSupported(target)) {
    char message[80];
    std::snprintf(message, sizeof message, "batch target %s is not supported here", batchTargetName(target));
    panic(message);
  }
  chosen.store(static_cast<int>(target), std::memory_order_relaxed);
}

BatchTarget batchTarget() {
  int target = chosen.load(std::memory_order_relaxed);
  if (target < 0) {
    // Two first calls at once both choose, and choose the same.
    target = static_cast<int>(widest());
    chosen.store(target, std::memory_order_relaxed);
  }
  return static_cast<BatchTarget>(target);
}

namespace batch {

const KernelTable& kernels() { return tableOf(batchTarget()); }

}  // namespace batch
}  // namespace quor
