// The example of quor/error.hpp in the API reference.
#include "snippet.hpp"

//! [example]
#include "quor/error.hpp"

static quor::Result<double> safeRatio(double a, double b) {
  if (b == 0) return quor::Error{"DivisionByZero"};  // a failure is a value, never thrown
  return a / b;
}

static void example() {
  const quor::Result<double> r = safeRatio(1, 0);
  if (r.failed()) std::printf("failed: %.*s\n", static_cast<int>(r.error().name.size()), r.error().name.data());
}
//! [example]
QUOR_SNIPPET(example)
