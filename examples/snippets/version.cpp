// The example of quor/version.hpp in the API reference.
#include "snippet.hpp"

//! [example]
#include "quor/version.hpp"

#if QUOR_VERSION < 100  // 0.1.0 and later
#error "quor 0.1 or later is needed"
#endif

static void example() {
  // The headers' version, and that of the library the program runs with.
  std::printf("headers %s, library %s\n", QUOR_VERSION_STRING, quor::libraryVersion());
}
//! [example]
QUOR_SNIPPET(example)
