// The examples of the API reference: one file per public header, named after
// it, whose code between the two "//! [example]" lines the reference shows
// (doxygen \snippet). Each file ends with QUOR_SNIPPET(function), and the
// program quor_snippets runs them all, so an example that no longer compiles
// or that panics fails the build or the test examples.snippets.
#pragma once

#include <cstdio>

namespace quor::snippets {

using Example = void (*)();
bool add(const char* file, Example example);

}  // namespace quor::snippets

#define QUOR_SNIPPET(function) \
  [[maybe_unused]] static const bool quor_snippet_registered = ::quor::snippets::add(__FILE__, function);
