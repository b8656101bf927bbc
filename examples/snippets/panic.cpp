// The example of quor/panic.hpp in the API reference.
#include "snippet.hpp"

//! [example]
#include <array>
#include <cstdint>

#include "quor/panic.hpp"

static void example() {
  const std::array<double, 4> v{1, 2, 3, 4};
  const std::size_t i = quor::checkIndex(3, v.size());         // an index out of range would panic
  const auto n = quor::checkedMul<std::uint32_t>(1000, 1000);  // so would a product that wraps
  std::printf("%g %u\n", v[i], n);
}
//! [example]
QUOR_SNIPPET(example)
