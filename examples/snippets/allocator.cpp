// The example of quor/allocator.hpp in the API reference.
#include "snippet.hpp"

//! [example]
#include "quor/allocator.hpp"

static void example() {
  quor::Arena arena(quor::heapAllocator());  // everything it hands out is released at once
  const quor::Allocator alloc = arena.allocator();
  quor::Result<std::span<double>> values = alloc.alloc<double>(1000);
  if (values.failed()) return;  // OutOfMemory
  values.value()[0] = 1.0;
  arena.release();
}
//! [example]
QUOR_SNIPPET(example)
